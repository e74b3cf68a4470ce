#pragma once

#include <QWidget>
#include <memory>

#include "store/MonitorStore.h"
#include "views/PanelActions.h"

namespace zorvik {

// The content of the popover: figures, disk line, process list and the status toast.
class PanelView final : public QWidget {
    Q_OBJECT
public:
    PanelView(std::shared_ptr<MonitorStore> store, PanelActions actions, QWidget* parent = nullptr);
    ~PanelView() override;

private:
    std::shared_ptr<MonitorStore> store_;
    PanelActions actions_;
};

}  // namespace zorvik
