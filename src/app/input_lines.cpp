#include "app/input_lines.h"

#include <algorithm>

namespace dravnik::app {

void InputLines::feed(std::string_view bytes, const Line& line, const TooLong& tooLong)
{
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (m_dropping) {
            if (end == std::string_view::npos) {
                return;
            }
            m_dropping = false;
        } else if (m_pending.size() + std::min(end, bytes.size()) > kMaxLineLength) {
            m_pending.clear();
            m_dropping = end == std::string_view::npos;
            tooLong();
        } else if (end == std::string_view::npos) {
            m_pending.append(bytes);
            return;
        } else {
            m_pending.append(bytes.substr(0, end));
            const std::string whole = std::move(m_pending);
            m_pending.clear();
            line(whole);
        }
        if (end == std::string_view::npos) {
            return;
        }
        bytes.remove_prefix(end + 1);
    }
}

} // namespace dravnik::app
