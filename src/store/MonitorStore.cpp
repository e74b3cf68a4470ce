#include "store/MonitorStore.h"

#include "sampling/LocalFigureSource.h"
#include "sampling/Percent.h"
#include "store/VisibleProcesses.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace zorvik {

std::shared_ptr<MonitorStore> MonitorStore::create(platform::Host& host, RunLoop& runLoop) {
    auto local = std::make_unique<LocalFigureSource>(host);
    // The reference is taken before the move: the unique_ptr changes hands, but the source stays
    // at its address. The constructor is private, so make_shared cannot be used below.
    FigureSource& source = *local;
    return std::shared_ptr<MonitorStore>(
        new MonitorStore(host, runLoop, std::move(local), source, std::nullopt));
}

std::shared_ptr<MonitorStore> MonitorStore::create(platform::Host& host, RunLoop& runLoop,
                                                   FigureSource& source, OtherMachine machine) {
    return std::shared_ptr<MonitorStore>(
        new MonitorStore(host, runLoop, nullptr, source, std::move(machine)));
}

MonitorStore::MonitorStore(platform::Host& host, RunLoop& runLoop,
                           std::unique_ptr<FigureSource> ownSource, FigureSource& source,
                           std::optional<OtherMachine> machine)
    : host_(host),
      runLoop_(runLoop),
      ownSource_(std::move(ownSource)),
      source_(source),
      otherMachine_(std::move(machine)),
      processScanner_(host) {}

MonitorStore::~MonitorStore() = default;

// ---- Observation -------------------------------------------------------------------

std::uint64_t MonitorStore::addObserver(Observer observer) {
    // Tokens are not reused, and the map keeps them sorted, so observers are called in the order
    // they were added.
    const auto token = nextObserverToken_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void MonitorStore::removeObserver(std::uint64_t token) {
    observers_.erase(token);
}

void MonitorStore::notify(StoreProperty property) {
    // Copy: an observer may add or remove observers.
    const auto observers = observers_;
    // An observer removed during this round is still called in it, and one added is first called
    // at the next assignment.
    for (const auto& [token, observer] : observers) observer(property);
}

template <typename T>
void MonitorStore::assign(T& field, T value, StoreProperty property) {
    field = std::move(value);
    notify(property);
}

void MonitorStore::setSortMode(SortMode mode) {
    const bool diskNewlyNeeded = mode == SortMode::disk && sortMode_ != SortMode::disk;
    assign(sortMode_, mode, StoreProperty::sortMode);
    if (otherMachine_) {
        // The next reading brings the leading groups by the new order.
        if (panelOpen_) source_.askForGroups(mode);
        return;
    }
    // Disk counters are read only for this order: its rates need a scan of their own now.
    if (diskNewlyNeeded && panelOpen_) refreshProcesses();
}

// ---- System tick -------------------------------------------------------------------

void MonitorStore::start() {
    tick();
    std::weak_ptr<MonitorStore> weak = weak_from_this();
    systemTimer_ = runLoop_.scheduleRepeating(systemInterval, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

void MonitorStore::tick() {
    ++tickCount_;
    readFigures();
}

void MonitorStore::readFigures() {
    std::weak_ptr<MonitorStore> weak = weak_from_this();
    source_.read([weak](MachineFigures figures) {
        if (auto self = weak.lock()) self->publish(std::move(figures));
    });
}

void MonitorStore::publish(MachineFigures figures) {
    assign(cpu_, figures.cpu, StoreProperty::cpu);
    assign(cpuCores_, std::move(figures.cpuCores), StoreProperty::cpuCores);

    if (figures.gpuRead) assign(gpu_, figures.gpu, StoreProperty::gpu);

    const auto memory = figures.memory.value_or(MachineFigures::Memory{});
    assign(ramUsed_, memory.used, StoreProperty::ramUsed);
    assign(ramTotal_, memory.total, StoreProperty::ramTotal);
    assign(ramPercent_,
           figures.memory ? std::optional(boundedPercent(static_cast<double>(memory.used),
                                                         static_cast<double>(memory.total)))
                          : std::nullopt,
           StoreProperty::ramPercent);

    if (figures.volumeRead) {
        const auto volume = figures.volume.value_or(MachineFigures::Volume{});
        assign(ssdTotal_, volume.total, StoreProperty::ssdTotal);
        assign(ssdFree_, volume.free, StoreProperty::ssdFree);
        const std::uint64_t used = volume.free < volume.total ? volume.total - volume.free : 0;
        assign(ssdPercent_,
               figures.volume ? std::optional(boundedPercent(static_cast<double>(used),
                                                             static_cast<double>(volume.total)))
                              : std::nullopt,
               StoreProperty::ssdPercent);
    }

    assign(diskRead_, figures.disk ? std::optional(figures.disk->readPerSec) : std::nullopt,
           StoreProperty::diskRead);
    assign(diskWrite_, figures.disk ? std::optional(figures.disk->writePerSec) : std::nullopt,
           StoreProperty::diskWrite);

    if (figures.problem != problem_) {
        assign(problem_, std::move(figures.problem), StoreProperty::problem);
    }

    if (figures.groups) assign(groups_, std::move(*figures.groups), StoreProperty::groups);

    if (onStatusChange) onStatusChange();
}

// ---- Process refresh ---------------------------------------------------------------

void MonitorStore::panelWillOpen() {
    if (otherMachine_) {
        // Its process table is out of reach: its groups come with the figures, the first ones
        // at once. The rows of an earlier opening are long out of date.
        panelOpen_ = true;
        assign(groups_, ProcessGroups{}, StoreProperty::groups);
        askForGroups();
        readFigures();
        startProcessTimer();
        return;
    }
    panelOpen_ = true;
    refreshProcesses();
    startProcessTimer();
}

void MonitorStore::panelDidClose() {
    panelOpen_ = false;
    if (otherMachine_) source_.askForGroups(std::nullopt);
    if (processTimer_) processTimer_->cancel();
    processTimer_.reset();
    if (psTimer_) psTimer_->cancel();
    psTimer_.reset();
}

void MonitorStore::refreshProcesses() {
    if (scanScheduled_) return;
    scanScheduled_ = true;
    assign(isRefreshingProcesses_, true, StoreProperty::isRefreshingProcesses);

    // The job keeps the store alive until its result is published, and hands its
    // reference on to the main thread so that the store is never released on the worker.
    processQueue_.submit([self = shared_from_this(), mode = sortMode_]() mutable {
        ProcessScanner& scanner = self->processScanner_;
        auto list = scanner.sample(mode);
        readListingMemory(list, mode, maxVisibleProcesses,
                          [&scanner](ProcInfo& row) { scanner.completeListedRow(row); });
        // ps runs between refreshes, the moment its output turns too old, when that comes
        // before the next refresh: no refresh waits for it, and it runs no more often than
        // its interval (ahead by a whole refresh, it would run every 14 s, not every 15 s).
        // Due already, it failed in this scan: the next one tries again.
        auto psDue = scanner.psDueIn(processInterval);
        if (psDue && psDue->count() == 0) psDue.reset();
        RunLoop& loop = self->runLoop_;
        platform::Host& host = self->host_;
        loop.post([self = std::move(self), list = std::move(list), psDue]() mutable {
            self->assign(self->processes_, std::move(list), StoreProperty::processes);
            self->scanScheduled_ = false;
            self->assign(self->isRefreshingProcesses_, false, StoreProperty::isRefreshingProcesses);
            if (psDue && self->panelOpen_) self->schedulePSRefresh(*psDue);
        });
        // What the scan built and let go is given back: a moment with many processes does
        // not keep its pages for the rest of the run. The host outlives this job: the store's
        // destructor joins the queue first.
        host.releaseFreeMemory();
    });
}

void MonitorStore::schedulePSRefresh(RunLoop::Duration wait) {
    if (psTimer_) psTimer_->cancel();
    std::weak_ptr<MonitorStore> weak = weak_from_this();
    psTimer_ = runLoop_.scheduleAfter(wait, [weak] {
        auto self = weak.lock();
        if (!self || !self->panelOpen_) return;
        // As the refresh does, the job hands its reference back to the main thread.
        self->processQueue_.submit([self = std::move(self)]() mutable {
            // A timer may fire a little early: a scan a moment from now counts.
            self->processScanner_.refreshPSAhead(psTimerTolerance);
            RunLoop& loop = self->runLoop_;
            loop.post([self = std::move(self)] {});
        });
    });
}

void MonitorStore::startProcessTimer() {
    if (processTimer_) processTimer_->cancel();
    std::weak_ptr<MonitorStore> weak = weak_from_this();
    processTimer_ = runLoop_.scheduleRepeating(processInterval, [weak] {
        auto self = weak.lock();
        if (!self || !self->panelOpen_) return;
        if (self->otherMachine_) {
            self->askForGroups();
        } else {
            self->refreshProcesses();
        }
    });
}

void MonitorStore::scheduleRescan() {
    std::weak_ptr<MonitorStore> weak = weak_from_this();
    // No handle is kept, so panelDidClose does not cancel the rescan: it runs even with the panel
    // closed.
    runLoop_.scheduleAfter(rescanDelay, [weak] {
        if (auto self = weak.lock()) self->refreshProcesses();
    });
}

std::vector<ProcInfo> MonitorStore::visibleProcesses() const {
    // Takes the order set now, not the one the list was scanned for, so a new order applies
    // without waiting for a scan.
    return selectVisibleProcesses(processes_, sortMode_, maxVisibleProcesses);
}

void MonitorStore::askForGroups() {
    source_.askForGroups(sortMode_);
}

std::vector<ProcessGroup> MonitorStore::visibleGroups() const {
    return sortedGroups(groups_.rows, sortMode_, maxVisibleProcesses);
}

// ---- Forced termination ------------------------------------------------------------

void MonitorStore::removeProcess(const ProcInfo& process) {
    // By pid and start time: a list refreshed meanwhile may show another process on the pid.
    auto remaining = processes_;
    std::erase_if(remaining, [&process](const ProcInfo& p) {
        return p.pid == process.pid && p.startTime == process.startTime;
    });
    assign(processes_, std::move(remaining), StoreProperty::processes);
}

MonitorStore::AdminKillOutcome MonitorStore::outcomeFromExitStatus(std::optional<int> status) {
    if (!status) return AdminKillOutcome::failed;
    // The helper's 2: the process had ended (or its pid passed on) when it looked.
    if (*status == 0 || *status == 2) return AdminKillOutcome::killed;
    if (*status == 126) return AdminKillOutcome::cancelled;  // authentication dismissed
    return AdminKillOutcome::failed;
}

void MonitorStore::forceKill(const ProcInfo& process) {
    const std::int32_t pid = process.pid;
    // For a kill, 0 and negative numbers address groups of processes, and 1 is init; these and our
    // own process are passed over without a message.
    if (pid < 2 || pid == host_.ownPid()) return;

    const int error = host_.sendKill(pid, process.startTime);
    if (error == 0) {
        // 1000 ms / 50 ms gives 20 repeats after the first look, which comes at once: 21 looks,
        // the last about a second after the signal.
        awaitEnd(process, static_cast<int>(endWait / endCheckInterval));
        return;
    }
    if (error != EPERM) {
        showMessage("Не удалось завершить «" + process.name + "»: " + host_.errorText(error), true);
        return;
    }

    // Not permitted: ask for administrator rights on a worker of its own, so that the
    // authentication dialog blocks nothing, and handle the outcome on the main thread.
    assign(isRefreshingProcesses_, true, StoreProperty::isRefreshingProcesses);
    std::weak_ptr<MonitorStore> weak = weak_from_this();
    // The thread is detached and may outlive the store, so it holds the store only weakly and
    // takes the host and the loop by reference. The weak pointer is locked only in the posted job,
    // so this thread never holds the last reference to the store.
    std::thread([weak, process, &host = host_, &loop = runLoop_] {
        const auto outcome = outcomeFromExitStatus(
            host.runAdministratorKill(process.pid, process.startTime, process.name));
        loop.post([weak, outcome, process] {
            if (auto self = weak.lock()) self->handleAdminOutcome(outcome, process);
        });
    }).detach();
}

void MonitorStore::awaitEnd(const ProcInfo& process, int checksLeft) {
    if (host_.hasEnded(process.pid, process.startTime)) {
        reportKilled(process);
        scheduleRescan();
        return;
    }
    if (checksLeft == 0) {
        // The signal went out and nothing ended (a kernel thread ignores it): the row stays.
        showMessage("Не удалось завершить «" + process.name + "»", true);
        scheduleRescan();
        return;
    }
    // The record is copied into the job, as the caller's may be gone by the time it runs.
    std::weak_ptr<MonitorStore> weak = weak_from_this();
    runLoop_.scheduleAfter(endCheckInterval, [weak, process, checksLeft] {
        if (auto self = weak.lock()) self->awaitEnd(process, checksLeft - 1);
    });
}

void MonitorStore::reportKilled(const ProcInfo& process) {
    removeProcess(process);
    showMessage("«" + process.name + "» завершён", false);
}

void MonitorStore::handleAdminOutcome(AdminKillOutcome outcome, const ProcInfo& process) {
    switch (outcome) {
        case AdminKillOutcome::killed:  // the helper reports killed once the process ended
            reportKilled(process);
            break;
        case AdminKillOutcome::cancelled:
            showMessage("Завершение отменено", true);
            break;
        case AdminKillOutcome::failed:
            showMessage("Не удалось завершить «" + process.name + "»", true);
            break;
    }
    // Needed after every outcome: the end of a scan also lowers isRefreshingProcesses_, which
    // forceKill raised.
    scheduleRescan();
}

// ---- Status messages ---------------------------------------------------------------

void MonitorStore::showMessage(std::string text, bool isError) {
    StatusMessage shown{Uuid::random(), std::move(text), isError};
    // Set before the message, so that an observer told of the message reads the animation that
    // goes with it.
    messageAnimation_ = messageShowAnimation;
    assign(message_, std::optional<StatusMessage>(shown), StoreProperty::message);
    if (messageTask_) messageTask_->cancel();

    std::weak_ptr<MonitorStore> weak = weak_from_this();
    messageTask_ = runLoop_.scheduleAfter(messageDuration, [weak, id = shown.id] {
        auto self = weak.lock();
        // A newer message has another id, so an older job cannot hide it: with one shown at 0 ms
        // and the next at 1000 ms, the second stays until 3800 ms.
        if (!self || !self->message_ || self->message_->id != id) return;
        self->messageAnimation_ = messageHideAnimation;
        self->assign(self->message_, std::optional<StatusMessage>(), StoreProperty::message);
    });
}

}  // namespace zorvik
