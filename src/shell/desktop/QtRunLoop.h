#pragma once

#include "store/RunLoop.h"

namespace zorvik {

// The store's RunLoop on the Qt event loop of the GUI thread: precise QTimers for timers and
// delayed jobs (they keep firing while menus run their own loops), queued calls for post().
// Construct and use it on the GUI thread, after the QApplication; post() is thread-safe.
class QtRunLoop final : public RunLoop {
  public:
    QtRunLoop() = default;
    ~QtRunLoop() override = default;

    std::shared_ptr<TaskHandle> scheduleRepeating(Duration interval, Job job) override;
    std::shared_ptr<TaskHandle> scheduleAfter(Duration delay, Job job) override;
    void post(Job job) override;
};

}  // namespace zorvik
