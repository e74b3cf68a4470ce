/*
 * Runs jobs on the thread that drives it, against a clock that moves only in advance(). Timed jobs
 * wait in entries_, which has no lock and belongs to that thread; posted jobs wait in posted_
 * behind a mutex, so other threads may add them. runPosted drains the posted jobs, and the waiting
 * methods and advance() build on it.
 */
#include "store/ManualRunLoop.h"

#include <algorithm>
#include <atomic>

namespace zorvik {

struct ManualRunLoop::Entry final : TaskHandle {
    Duration due{0};
    Duration interval{0};  // 0 for a one-shot job
    std::uint64_t sequence = 0;
    Job job;
    std::atomic<bool> cancelled{false};

    void cancel() override { cancelled = true; }
    bool isCancelled() const override { return cancelled; }
};

ManualRunLoop::ManualRunLoop() = default;
ManualRunLoop::~ManualRunLoop() = default;

std::shared_ptr<TaskHandle> ManualRunLoop::add(Duration first, Duration interval, Job job) {
    auto entry = std::make_shared<Entry>();
    entry->due = now_ + first;
    entry->interval = interval;
    entry->sequence = nextSequence_++;
    entry->job = std::move(job);
    entries_.push_back(entry);
    return entry;
}

std::shared_ptr<TaskHandle> ManualRunLoop::scheduleRepeating(Duration interval, Job job) {
    return add(interval, interval, std::move(job));
}

std::shared_ptr<TaskHandle> ManualRunLoop::scheduleAfter(Duration delay, Job job) {
    return add(delay, Duration{0}, std::move(job));
}

void ManualRunLoop::post(Job job) {
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(job));
    }
    postedSignal_.notify_all();
}

std::size_t ManualRunLoop::runPosted() {
    std::size_t count = 0;
    for (;;) {
        Job job;
        {
            std::lock_guard lock(postedMutex_);
            if (posted_.empty()) return count;
            job = std::move(posted_.front());
            posted_.pop_front();
        }
        // The lock is released before the job runs, so a job may post another; that one runs in
        // the same call and is counted too.
        job();
        ++count;
    }
}

bool ManualRunLoop::waitForPosted(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(postedMutex_);
        if (!postedSignal_.wait_for(lock, timeout, [this] { return !posted_.empty(); }))
            return false;
    }
    runPosted();
    return true;
}

bool ManualRunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // The deadline is fixed once, so arriving jobs do not extend it. `done` is asked only after a
    // drain: a change made elsewhere without a post wakes nothing.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runPosted();
        if (done()) return true;
        std::unique_lock lock(postedMutex_);
        if (!postedSignal_.wait_until(lock, deadline, [this] { return !posted_.empty(); }))
            return false;
    }
}

std::size_t ManualRunLoop::pendingCount() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                  [](const auto& e) { return !e->cancelled; }));
}

void ManualRunLoop::advance(Duration by) {
    const Duration end = now_ + by;
    runPosted();
    for (;;) {
        std::erase_if(entries_, [](const auto& e) { return e->cancelled.load(); });
        auto next =
            std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
            });
        if (next == entries_.end() || (*next)->due > end) break;
        // A reference of its own: the job may add entries and so move the vector's storage under
        // the iterator.
        std::shared_ptr<Entry> entry = *next;
        now_ = entry->due;
        if (entry->interval.count() > 0) {
            entry->due += entry->interval;
            // A fresh number puts the repeat behind jobs already waiting for the same time: with a
            // 500 ms timer and then a 1000 ms delay added at 0, the delayed job runs first at
            // 1000.
            entry->sequence = nextSequence_++;
        } else {
            entry->cancelled = true;  // a one-shot job runs once
        }
        Job job = entry->job;  // the job may cancel or reschedule itself
        job();
        runPosted();
    }
    now_ = end;
}

}  // namespace zorvik
