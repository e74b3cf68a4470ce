#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorvik::testing {

// A child process of the test that runs `body` (which must never return); killed and
// reaped when this goes, unless the test reaped it first.
class ChildProcess {
  public:
    explicit ChildProcess(void (*body)()) {
        pid_ = ::fork();
        if (pid_ == 0) {
            body();
            ::_exit(127);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Whether it is still running (an ended child is reaped here).
    bool isAlive() {
        if (reaped_) return false;
        const pid_t result = ::waitpid(pid_, nullptr, WNOHANG);
        reaped_ = result == pid_;
        return result == 0;
    }

    // Waits for its end and leaves it a zombie, not reaped.
    void awaitZombie() {
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }

    // Waits for its end; the signal that ended it, or 0.
    int reap() {
        int status = 0;
        reaped_ = ::waitpid(pid_, &status, 0) == pid_;
        return reaped_ && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// A child that sleeps until it is killed.
inline void sleepForever() {
    for (;;) ::pause();
}

}  // namespace zorvik::testing
