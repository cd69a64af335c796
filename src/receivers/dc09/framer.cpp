#include "receivers/dc09/framer.h"

namespace dravnik::receivers {

void Dc09Framer::feed(std::string_view read, const FrameHandler& handler)
{
    while (!read.empty()) {
        if (!m_inFrame) {
            const std::size_t start = read.find('\n');
            if (start == std::string_view::npos) {
                return;
            }
            read.remove_prefix(start + 1);
            m_inFrame = true;
            m_pending.clear();
        }
        const std::size_t end = read.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            if (m_pending.size() + read.size() > kMaxFrame) {
                m_pending.clear();
                m_inFrame = false;
            } else {
                m_pending.append(read);
            }
            return;
        }
        if (read[end] == '\n') {
            // A new message begins before the last one ended: the last is lost.
            m_pending.clear();
            read.remove_prefix(end + 1);
            continue;
        }
        m_inFrame = false;
        const bool fits = m_pending.size() + end <= kMaxFrame;
        std::string frame;
        frame.swap(m_pending);
        frame.append(read.substr(0, end));
        read.remove_prefix(end + 1);
        if (fits && !handler(frame)) {
            return;
        }
    }
}

std::string_view datagramFrame(std::string_view datagram)
{
    const std::size_t start = datagram.find('\n');
    if (start != std::string_view::npos) {
        datagram.remove_prefix(start + 1);
    }
    const std::size_t end = datagram.find('\r');
    return end == std::string_view::npos ? datagram : datagram.substr(0, end);
}

} // namespace dravnik::receivers
