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

void LineFramer::append(std::string_view read)
{
    m_buffer.erase(0, m_start);
    m_start = 0;
    m_wholeRead = m_buffer.empty() && core::isReport(read);
    m_buffer.append(read);
}

std::optional<std::string_view> LineFramer::next()
{
    const std::string_view buffer = m_buffer;
    if (m_wholeRead) {
        m_wholeRead = false;
        m_start += core::kReportLength;
        return buffer.substr(m_start - core::kReportLength, core::kReportLength);
    }
    for (;;) {
        const std::string_view rest = buffer.substr(m_start);
        const auto end = std::find_if(rest.begin(), rest.end(), core::isLineTerminator);
        if (end == rest.end()) {
            break;
        }
        const auto length = static_cast<std::size_t>(end - rest.begin()) + 1;
        m_start += length;
        if (length > 1) {
            return trimmedFrame(rest.substr(0, length));
        }
    }
    std::string_view rest = buffer.substr(m_start);
    if (core::isReport(rest)) {
        m_start = m_buffer.size();
        return rest;
    }
    if (rest.size() > kPendingLimit) {
        // Longer than any frame: only the bytes that could begin a report matter.
        rest = rest.substr(rest.size() - (core::kReportLength - 1));
    }
    const auto begin = std::find_if(rest.begin(), rest.end(), canBeginFrame);
    m_start = m_buffer.size() - static_cast<std::size_t>(rest.end() - begin);
    return std::nullopt;
}

void LineFramer::clear()
{
    m_buffer.clear();
    m_start = 0;
    m_wholeRead = false;
}

} // namespace dravnik::receivers
