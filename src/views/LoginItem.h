#pragma once

#include <string>

namespace zorvik {

// Launch at login as the settings view needs it; the shell hands the view the system's.
class LoginItem {
  public:
    virtual ~LoginItem() = default;

    // Whether Zorvik is started at login, read from the system each time.
    virtual bool isEnabled() = 0;
    // Turns it on or off; false when the system refused.
    virtual bool setEnabled(bool enabled) = 0;
    // The folder a refused change is about, as the user knows it.
    virtual std::string folder() = 0;
};

}  // namespace zorvik
