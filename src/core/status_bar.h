#pragma once

#include "core/signal.h"

#include <array>
#include <string>

namespace dravnik::core {

// The four panels of the status bar, counted from 0.
class StatusBar final {
public:
    static constexpr int kPanelCount = 4;

    StatusBar();
    const std::string& panel(int index) const;
    void setPanel(int index, std::string text); // notifies only on a change

    Signal<int, const std::string&> changed; // (panel, new text)

private:
    std::array<std::string, kPanelCount> m_panels;
};

} // namespace dravnik::core
