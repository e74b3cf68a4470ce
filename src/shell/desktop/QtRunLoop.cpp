#include "shell/desktop/QtRunLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

namespace zorvik {

namespace {

// The timer belongs to the application object, not to the handle: a job whose handle was
// dropped still runs, as the RunLoop contract says. A delayed job's timer deletes itself
// after running; cancelling stops and deletes the timer.
class QtTask final : public TaskHandle {
  public:
    QtTask(std::chrono::milliseconds interval, bool repeats, RunLoop::Job job)
        : state_(std::make_shared<State>()) {
        auto* timer = new QTimer(QCoreApplication::instance());
        state_->timer = timer;
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(!repeats);
        timer->setInterval(interval);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [state = state_, timer, repeats, job = std::move(job)] {
                             if (state->cancelled) return;
                             if (!repeats) {
                                 state->cancelled = true;  // a delayed job runs once
                                 timer->deleteLater();
                             }
                             job();
                         });
        timer->start();
    }

    void cancel() override {
        state_->cancelled = true;
        if (state_->timer) {
            state_->timer->stop();
            state_->timer->deleteLater();
        }
    }
    bool isCancelled() const override { return state_->cancelled; }

  private:
    struct State {
        QPointer<QTimer> timer;
        bool cancelled = false;
    };
    std::shared_ptr<State> state_;
};

std::chrono::milliseconds toMilliseconds(RunLoop::Duration duration) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration);
    return ms.count() < 0 ? std::chrono::milliseconds(0) : ms;
}

}  // namespace

std::shared_ptr<TaskHandle> QtRunLoop::scheduleRepeating(Duration interval, Job job) {
    return std::make_shared<QtTask>(toMilliseconds(interval), true, std::move(job));
}

std::shared_ptr<TaskHandle> QtRunLoop::scheduleAfter(Duration delay, Job job) {
    return std::make_shared<QtTask>(toMilliseconds(delay), false, std::move(job));
}

void QtRunLoop::post(Job job) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(job), Qt::QueuedConnection);
}

}  // namespace zorvik
