# The includes run one way: the core (platform, sampling, processes, store, format) includes
# neither Qt nor the shell nor the views, and the views include nothing of the shell.
# Usage: cmake -DSOURCE_DIR=<repo>/src -P Layering.cmake
set(rules
  "platform|#include <Q|#include \"(shell|views)/"
  "sampling|#include <Q|#include \"(shell|views)/"
  "processes|#include <Q|#include \"(shell|views)/"
  "store|#include <Q|#include \"(shell|views)/"
  "format|#include <Q|#include \"(shell|views)/"
  "views|#include \"shell/")
set(faults "")
foreach(rule IN LISTS rules)
  string(FIND "${rule}" "|" bar)
  string(SUBSTRING "${rule}" 0 ${bar} layer)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${rule}" ${start} -1 pattern)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
      string(APPEND faults "${file}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes against the layering:\n${faults}")
endif()
