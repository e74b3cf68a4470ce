#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "store/RunLoop.h"

namespace zorvik {

// A RunLoop on a virtual clock, for tests: nothing runs until the test advances the clock
// or drains the posted jobs. Timers and delayed jobs run in time order (ties in the order
// they were scheduled); posted jobs run before the clock moves on.
class ManualRunLoop final : public RunLoop {
  public:
    ManualRunLoop();
    ~ManualRunLoop() override;

    std::shared_ptr<TaskHandle> scheduleRepeating(Duration interval, Job job) override;
    std::shared_ptr<TaskHandle> scheduleAfter(Duration delay, Job job) override;
    void post(Job job) override;

    // Virtual time since construction.
    Duration now() const { return now_; }

    // Moves the clock forward by `by`, running posted jobs and every timer and delayed
    // job that falls due on the way, each at its own due time.
    void advance(Duration by);

    // Runs posted jobs until none is left; returns how many ran.
    std::size_t runPosted();

    // Waits (real time, up to `timeout`) until at least one job has been posted from
    // another thread, then runs the posted jobs. Returns false on timeout.
    bool waitForPosted(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Runs posted jobs as they arrive (real time, up to `timeout`) until `done` holds.
    // Returns false on timeout.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Number of timers and delayed jobs that are still scheduled (not cancelled, not run).
    std::size_t pendingCount() const;

  private:
    struct Entry;
    std::shared_ptr<TaskHandle> add(Duration first, Duration interval, Job job);

    Duration now_{0};
    std::uint64_t nextSequence_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;

    std::mutex postedMutex_;
    std::condition_variable postedSignal_;
    std::deque<Job> posted_;
};

}  // namespace zorvik
