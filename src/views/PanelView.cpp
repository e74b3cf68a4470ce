#include "views/PanelView.h"

namespace zorvik {

// The panel's content is being built; for now an empty panel of the popover's size.
PanelView::PanelView(std::shared_ptr<MonitorStore> store, PanelActions actions, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), actions_(std::move(actions)) {
    setFixedSize(400, 580);
}

PanelView::~PanelView() = default;

}  // namespace zorvik
