#pragma once

#include "core/status_bar.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravnik::core {

// The warning panel of the status bar (panel 3): everything the operator
// must see until it is mended, one slot per kind of fault, shown in the order
// the slots were first raised and separated by "; ".
class StatusWarnings final {
public:
    static constexpr int kPanel = 3;

    explicit StatusWarnings(StatusBar& status) : m_status(status) {}

    // Raises or replaces the slot's text; an empty text clears the slot.
    void set(std::string_view slot, std::string text);
    void clear(std::string_view slot) { set(slot, {}); }

private:
    StatusBar& m_status;
    std::vector<std::pair<std::string, std::string>> m_slots;
};

} // namespace dravnik::core
