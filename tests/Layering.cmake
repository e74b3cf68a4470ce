# The includes run one way, downwards:
#   core (platform, sampling, processes, store, format)  includes neither Qt nor the Qt side;
#   views                                                includes nothing of the shell;
#   shell/desktop  (adapters to desktop services)        nothing of the shell's other rooms;
#   shell/panel    (the panel's window and placement)    nothing of item or app;
#   shell/item     (the status item and its presenters)  nothing of app;
#   shell/app      (start, command line, one instance)   anything below.
# Usage: cmake -DSOURCE_DIR=<repo>/src -P Layering.cmake
set(rules
  "platform|#include <Q|#include \"(shell|views)/"
  "sampling|#include <Q|#include \"(shell|views)/"
  "processes|#include <Q|#include \"(shell|views)/"
  "store|#include <Q|#include \"(shell|views)/"
  "format|#include <Q|#include \"(shell|views)/"
  "views|#include \"shell/"
  "shell/desktop|#include \"shell/(app|item|panel)/"
  "shell/panel|#include \"shell/(app|item)/"
  "shell/item|#include \"shell/app/")
set(faults "")
foreach(rule IN LISTS rules)
  string(FIND "${rule}" "|" bar)
  string(SUBSTRING "${rule}" 0 ${bar} layer)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${rule}" ${start} -1 pattern)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  if(NOT files)
    string(APPEND faults "${SOURCE_DIR}/${layer}: no such room (the rules name every one)\n")
  endif()
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
      string(APPEND faults "${file}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
# Every source file of the shell sits in one of its rooms.
file(GLOB loose "${SOURCE_DIR}/shell/*.h" "${SOURCE_DIR}/shell/*.cpp")
foreach(file IN LISTS loose)
  string(APPEND faults "${file}: outside the shell's rooms (app, item, panel, desktop)\n")
endforeach()
if(faults)
  message(FATAL_ERROR "Includes against the layering:\n${faults}")
endif()
