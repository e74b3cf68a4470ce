#pragma once

#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "platform/linux/ProcessKill.h"

namespace zorvik::testing {

// The start time of a process of this machine as /proc gives it; 0 when unreadable.
inline std::uint64_t startTimeOf(std::int32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << in.rdbuf();
    return platform::startTimeFromStat(text.str()).value_or(0);
}

struct KernelThread {
    std::int32_t pid = 0;
    std::string name;
    std::uint64_t startTime = 0;
};

// A kernel thread of this machine that lives as long as the kernel does: kthreadd, else
// another thread flagged PF_KTHREAD that is not a worker of a pool (those come and go).
// Absent where none is visible (a container with a process namespace of its own).
inline std::optional<KernelThread> lastingKernelThread() {
    constexpr unsigned long kernelThreadFlag = 0x00200000;  // PF_KTHREAD
    std::optional<KernelThread> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string pidText = entry->d_name;
        if (pidText.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in("/proc/" + pidText + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto open = text.find('(');
        const auto close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string name = text.substr(open + 1, close - open - 1);
        // Fields from the state on: state ppid pgrp session tty tpgid flags.
        std::istringstream fields(text.substr(close + 1));
        std::string skip;
        unsigned long flags = 0;
        for (int i = 0; i < 6; ++i) fields >> skip;
        if (!(fields >> flags) || !(flags & kernelThreadFlag)) continue;
        if (name.rfind("kworker/", 0) == 0 && name.rfind("kworker/R-", 0) != 0) continue;
        const auto startTime = platform::startTimeFromStat(text);
        if (!startTime) continue;
        KernelThread thread{std::stoi(pidText), name, *startTime};
        if (name == "kthreadd" || !found) found = thread;
        if (name == "kthreadd") break;
    }
    ::closedir(proc);
    return found;
}

}  // namespace zorvik::testing
