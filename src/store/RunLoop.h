#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace zorvik {

// Handle of a repeating timer or a delayed job. Cancelling stops any future run;
// cancelling twice, or after the job ran, does nothing.
class TaskHandle {
  public:
    virtual ~TaskHandle() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
};

// The main thread's event loop as the store sees it: timers and delayed jobs that run on
// the main thread, and a way to hand work to the main thread from any thread.
class RunLoop {
  public:
    using Job = std::function<void()>;
    using Duration = std::chrono::nanoseconds;

    virtual ~RunLoop() = default;

    // Runs `job` every `interval` on the main thread until the handle is cancelled.
    virtual std::shared_ptr<TaskHandle> scheduleRepeating(Duration interval, Job job) = 0;
    // Runs `job` once on the main thread after `delay`, unless cancelled first.
    virtual std::shared_ptr<TaskHandle> scheduleAfter(Duration delay, Job job) = 0;
    // Runs `job` on the main thread soon. Callable from any thread.
    virtual void post(Job job) = 0;
};

}  // namespace zorvik
