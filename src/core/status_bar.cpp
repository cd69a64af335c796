#include "core/status_bar.h"

#include <stdexcept>

namespace dravnik::core {

StatusBar::StatusBar()
{
    m_panels[1] = "00.00.00 00:00:00";
}

const std::string& StatusBar::panel(int index) const
{
    return m_panels.at(static_cast<std::size_t>(index));
}

void StatusBar::setPanel(int index, std::string text)
{
    std::string& slot = m_panels.at(static_cast<std::size_t>(index));
    if (slot == text) {
        return;
    }
    slot = std::move(text);
    changed(index, slot);
}

} // namespace dravnik::core
