#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zorvik {

// Runs submitted jobs one at a time, in submission order, on one background worker
// thread of normal priority. The destructor finishes the job in progress, drops the
// rest and joins the worker.
class SerialQueue final {
  public:
    using Job = std::function<void()>;

    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void submit(Job job);

    // Blocks until every job submitted so far has run. For tests and shutdown.
    void drain();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace zorvik
