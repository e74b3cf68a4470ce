#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "processes/ProcInfo.h"
#include "processes/ProcessScanner.h"
#include "processes/SortMode.h"
#include "sampling/FigureSource.h"
#include "sampling/MachineFigures.h"
#include "store/RunLoop.h"
#include "store/SerialQueue.h"
#include "store/StatusMessage.h"

namespace zorvik {

// The published properties of the store, named for change notifications.
enum class StoreProperty {
    cpu,
    cpuCores,
    gpu,
    ramPercent,
    ramUsed,
    ramTotal,
    ssdPercent,
    ssdFree,
    ssdTotal,
    diskRead,
    diskWrite,
    processes,
    isRefreshingProcesses,
    sortMode,
    message,
    problem,
    groups,
};

// The machine the store shows when it is not this one. Its process table is out of reach; its
// source may read its process groups instead.
struct OtherMachine {
    std::string name;       // in full, for the panel's header
    std::string shortName;  // before the figures in the title
};

// The one model of the application: the latest figures, the process list and the status
// message, all on the main thread. Every assignment of a published property notifies the
// observers once (changed or not), after the value is stored.
//
// Always owned through a shared_ptr (create()): timers and delayed jobs hold it weakly.
class MonitorStore final : public std::enable_shared_from_this<MonitorStore> {
  public:
    using Observer = std::function<void(StoreProperty)>;

    static constexpr RunLoop::Duration systemInterval = std::chrono::milliseconds(1000);
    static constexpr RunLoop::Duration processInterval = std::chrono::milliseconds(2000);
    static constexpr RunLoop::Duration rescanDelay = std::chrono::milliseconds(600);
    // How early the timer that runs ps between refreshes may fire and still run it.
    static constexpr RunLoop::Duration psTimerTolerance = std::chrono::milliseconds(50);
    static constexpr RunLoop::Duration messageDuration = std::chrono::milliseconds(2800);
    // After a kill went out, how long the process is given to end, and how often the store
    // looks whether it has.
    static constexpr RunLoop::Duration endWait = std::chrono::milliseconds(1000);
    static constexpr RunLoop::Duration endCheckInterval = std::chrono::milliseconds(50);
    static constexpr AnimationHint messageShowAnimation{AnimationCurve::easeOut, 0.15};
    static constexpr AnimationHint messageHideAnimation{AnimationCurve::easeIn, 0.2};
    static constexpr std::size_t maxVisibleProcesses = 60;

    // `host` and `runLoop` must outlive the store and any administrator kill it started.
    // The figures are this machine's.
    static std::shared_ptr<MonitorStore> create(platform::Host& host, RunLoop& runLoop);
    // The figures come from `source` (which outlives the store) and show `machine`.
    static std::shared_ptr<MonitorStore> create(platform::Host& host, RunLoop& runLoop,
                                                FigureSource& source, OtherMachine machine);
    ~MonitorStore();

    MonitorStore(const MonitorStore&) = delete;
    MonitorStore& operator=(const MonitorStore&) = delete;

    // Published properties. A figure the source could not read is absent ("—").
    std::optional<double> cpu() const { return cpu_; }
    const std::vector<double>& cpuCores() const { return cpuCores_; }
    std::optional<double> gpu() const { return gpu_; }
    std::optional<double> ramPercent() const { return ramPercent_; }
    std::uint64_t ramUsed() const { return ramUsed_; }
    std::uint64_t ramTotal() const { return ramTotal_; }
    std::optional<double> ssdPercent() const { return ssdPercent_; }
    std::uint64_t ssdFree() const { return ssdFree_; }
    std::uint64_t ssdTotal() const { return ssdTotal_; }
    std::optional<double> diskRead() const { return diskRead_; }
    std::optional<double> diskWrite() const { return diskWrite_; }
    // Why figures are missing, as the panel says it; empty while the source reads well.
    const std::string& problem() const { return problem_; }

    // The other machine on show, or nothing for this one.
    const std::optional<OtherMachine>& otherMachine() const { return otherMachine_; }
    const std::vector<ProcInfo>& processes() const { return processes_; }
    // The other machine's process groups, as the latest reading that asked for them gave them.
    // Asked for with the figures while the panel is open, at the process list's cadence.
    const ProcessGroups& groups() const { return groups_; }
    // Its groups sorted by sortMode, at most 60; computed on every call.
    std::vector<ProcessGroup> visibleGroups() const;
    bool isRefreshingProcesses() const { return isRefreshingProcesses_; }
    SortMode sortMode() const { return sortMode_; }
    void setSortMode(SortMode mode);  // the panel's sort control
    const std::optional<StatusMessage>& message() const { return message_; }
    // The animation that goes with the latest assignment of `message`.
    AnimationHint messageAnimation() const { return messageAnimation_; }

    // Observation: one call per assignment, with the property assigned.
    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t token);

    // Called at the end of every tick, after all of the tick's values are stored.
    std::function<void()> onStatusChange;

    // Runs the first tick at once, then one every second.
    void start();
    std::int64_t tickCount() const { return tickCount_; }

    // Process refresh: scans while the panel is open.
    void panelWillOpen();
    void panelDidClose();
    // Active processes sorted by sortMode, at most 60; computed on every call.
    std::vector<ProcInfo> visibleProcesses() const;

    // Sends SIGKILL to the process the record names (its pid and start time: a pid taken
    // over by another process is never signalled); asks for administrator rights when
    // refused. It is reported killed (and its row removed) only once it has ended, which it
    // is given about a second to do on the run loop; one still running is reported failed.
    void forceKill(const ProcInfo& process);

    // Shows a message in the panel for 2.8 s.
    void showMessage(std::string text, bool isError);

  private:
    enum class AdminKillOutcome { killed, cancelled, failed };

    MonitorStore(platform::Host& host, RunLoop& runLoop, std::unique_ptr<FigureSource> ownSource,
                 FigureSource& source, std::optional<OtherMachine> machine);

    template <typename T>
    void assign(T& field, T value, StoreProperty property);
    void notify(StoreProperty property);

    void tick();
    void readFigures();
    void askForGroups();
    void publish(MachineFigures figures);
    void refreshProcesses();
    void startProcessTimer();
    void scheduleRescan();
    // Runs ps on the process queue after `wait`, while the panel stays open.
    void schedulePSRefresh(RunLoop::Duration wait);
    void removeProcess(const ProcInfo& process);
    void awaitEnd(const ProcInfo& process, int checksLeft);
    void reportKilled(const ProcInfo& process);
    void handleAdminOutcome(AdminKillOutcome outcome, const ProcInfo& process);
    static AdminKillOutcome outcomeFromExitStatus(std::optional<int> status);

    platform::Host& host_;
    RunLoop& runLoop_;

    std::unique_ptr<FigureSource> ownSource_;
    FigureSource& source_;
    std::optional<OtherMachine> otherMachine_;

    // Published, in declaration order.
    std::optional<double> cpu_ = 0.0;
    std::vector<double> cpuCores_;
    std::optional<double> gpu_;
    std::optional<double> ramPercent_ = 0.0;
    std::uint64_t ramUsed_ = 0;
    std::uint64_t ramTotal_ = 0;
    std::optional<double> ssdPercent_ = 0.0;
    std::uint64_t ssdFree_ = 0;
    std::uint64_t ssdTotal_ = 0;
    std::optional<double> diskRead_ = 0.0;
    std::optional<double> diskWrite_ = 0.0;
    std::vector<ProcInfo> processes_;
    bool isRefreshingProcesses_ = false;
    SortMode sortMode_ = SortMode::cpu;
    std::optional<StatusMessage> message_;
    std::string problem_;
    ProcessGroups groups_;

    ProcessScanner processScanner_;
    SerialQueue processQueue_;  // after the scanner: destroyed (and joined) before it
    std::shared_ptr<TaskHandle> systemTimer_;
    std::shared_ptr<TaskHandle> processTimer_;
    std::shared_ptr<TaskHandle> psTimer_;
    std::shared_ptr<TaskHandle> messageTask_;
    bool scanScheduled_ = false;
    bool panelOpen_ = false;
    std::int64_t tickCount_ = 0;

    AnimationHint messageAnimation_ = messageShowAnimation;
    std::map<std::uint64_t, Observer> observers_;
    std::uint64_t nextObserverToken_ = 0;
};

}  // namespace zorvik
