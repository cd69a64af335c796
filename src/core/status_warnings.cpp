#include "core/status_warnings.h"

#include <algorithm>

namespace dravnik::core {

void StatusWarnings::set(std::string_view slot, std::string text)
{
    auto it = std::find_if(m_slots.begin(), m_slots.end(), [slot](const auto& entry) { return entry.first == slot; });
    if (it == m_slots.end()) {
        it = m_slots.emplace(m_slots.end(), std::string(slot), std::string{});
    }
    it->second = std::move(text);

    std::string panel;
    for (const auto& [name, warning] : m_slots) {
        if (!warning.empty()) {
            panel += panel.empty() ? "" : "; ";
            panel += warning;
        }
    }
    m_status.setPanel(kPanel, std::move(panel));
}

} // namespace dravnik::core
