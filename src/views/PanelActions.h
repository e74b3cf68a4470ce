#pragma once

#include <functional>

namespace zorvik {

// What the panel asks of the application: the three header buttons.
struct PanelActions {
    std::function<void()> openSettings;
    std::function<void()> openAbout;
    std::function<void()> quit;
};

}  // namespace zorvik
