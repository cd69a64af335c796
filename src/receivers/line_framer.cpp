#include "receivers/line_framer.h"

#include "core/report_line.h"

#include <algorithm>

namespace dravnik::receivers {
namespace {

// Only these can begin a report or a receiver heartbeat.
bool canBeginFrame(char c) { return c == '5' || c == '1'; }

std::string_view trimmedFrame(std::string_view frame)
{
    if (frame.size() > core::kReportLength) {
        const std::string_view tail = frame.substr(frame.size() - core::kReportLength);
        if (core::isReport(tail)) {
            return tail;
        }
    }
    return frame;
}

} // namespace

void LineFramer::feed(std::string_view read, const FrameHandler& handler)
{
    if (m_pending.empty() && core::isReport(read)) {
        handler(read);
        return;
    }
    m_pending.append(read);
    std::string_view rest = m_pending;
    for (;;) {
        const auto end = std::find_if(rest.begin(), rest.end(), core::isLineTerminator);
        if (end == rest.end()) {
            break;
        }
        const auto length = static_cast<std::size_t>(end - rest.begin()) + 1;
        const std::string_view frame = rest.substr(0, length);
        rest.remove_prefix(length);
        if (frame.size() > 1 && !handler(trimmedFrame(frame))) {
            m_pending.clear();
            return;
        }
    }
    if (core::isReport(rest)) {
        const bool more = handler(rest);
        m_pending.clear();
        if (!more) {
            return;
        }
        rest = {};
    }
    keep(rest);
}

void LineFramer::keep(std::string_view rest)
{
    if (rest.size() > kPendingLimit) {
        // Longer than any frame: only the bytes that could begin a report matter.
        rest = rest.substr(rest.size() - (core::kReportLength - 1));
    }
    const auto begin = std::find_if(rest.begin(), rest.end(), canBeginFrame);
    rest.remove_prefix(static_cast<std::size_t>(begin - rest.begin()));
    // `rest` may view m_pending itself: copy before replacing it.
    std::string kept(rest);
    m_pending = std::move(kept);
}

} // namespace dravnik::receivers
