#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "store/MonitorStore.h"
#include "views/PanelActions.h"

namespace zorvik {

class MetricTile;
class ProcessListView;
class ToastView;
class DiskActivityLine;

// The content of the popover: header, the four metric tiles, the disk line, the process
// list, the footer and the status toast, all drawn from the store's current values.
//
// Redraw discipline: however many changes the store announces in one event-loop turn, the
// panel rebuilds once, on the next turn, and only while it is shown; a panel that was hidden
// catches up when it is shown again.
class PanelView final : public QWidget {
    Q_OBJECT
  public:
    PanelView(std::shared_ptr<MonitorStore> store, PanelActions actions, QWidget* parent = nullptr);
    ~PanelView() override;

    // Reads the store and updates every part now.
    void refresh();
    // How many times the panel has rebuilt from the store.
    std::uint64_t refreshCount() const { return refreshCount_; }

    MetricTile* tile(int index) const { return tiles_.at(static_cast<std::size_t>(index)); }
    ProcessListView* processList() const { return processList_; }
    ToastView* toast() const { return toast_; }
    QString diskReadText() const;
    QString diskWriteText() const;
    // Why figures are missing; empty and hidden while the source reads well.
    QString problemText() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void scheduleRefresh();

    std::shared_ptr<MonitorStore> store_;
    PanelActions actions_;
    std::uint64_t observerToken_ = 0;
    bool refreshQueued_ = false;
    bool stale_ = true;
    std::uint64_t refreshCount_ = 0;

    std::array<MetricTile*, 4> tiles_{};
    DiskActivityLine* diskLine_ = nullptr;
    QLabel* problemLine_ = nullptr;
    ProcessListView* processList_ = nullptr;
    QLabel* groupsAbsent_ = nullptr;  // another machine's: why its list has no groups
    ToastView* toast_ = nullptr;
};

// The desktop's own process monitors, in order of preference.
inline constexpr std::array<const char*, 6> systemMonitors = {
    "gnome-system-monitor", "plasma-systemmonitor", "ksysguard",
    "xfce4-taskmanager",    "mate-system-monitor",  "lxtask"};

// The first installed monitor: `find` gives a program's path, or empty when not installed.
std::optional<QString> firstInstalledMonitor(const std::function<QString(const QString&)>& find);

// Starts the first installed monitor, detached; does nothing when none is installed.
void openSystemMonitor();

}  // namespace zorvik
