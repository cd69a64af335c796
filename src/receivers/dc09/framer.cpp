#include "receivers/dc09/framer.h"

#include "receivers/dc09/message.h"

namespace dravnik::receivers {
namespace {

// A binary CRC may hold any byte, CR and LF too; the id token's quote then
// follows the four length digits.
constexpr std::size_t kBinaryCrc = 2;
constexpr std::size_t kBinaryQuote = 6;

// Where a CR or LF may end the frame that holds `pending` and goes on with
// `read`: not inside a binary CRC.
std::size_t searchFrom(std::string_view pending, std::string_view read)
{
    if (pending.size() >= kBinaryCrc) {
        return 0;
    }
    std::string start(pending);
    start.append(read.substr(0, kBinaryQuote + 1 - pending.size()));
    const bool binary = start.size() > kBinaryQuote && start[kBinaryQuote] == '"';
    return binary ? kBinaryCrc - pending.size() : 0;
}

std::string_view withoutTrailing(std::string_view bytes, std::string_view dropped)
{
    const std::size_t last = bytes.find_last_not_of(dropped);
    return last == std::string_view::npos ? std::string_view{} : bytes.substr(0, last + 1);
}

} // namespace

void Dc09Framer::feed(std::string_view read, const FrameHandler& handler)
{
    using namespace std::string_view_literals;
    if (!m_inFrame && read.find('\n') == std::string_view::npos) {
        if (!startsLikeDc09Message(withoutTrailing(read, "\r\0"sv))) {
            return;
        }
        // A sender that writes its message without the LF.
        m_inFrame = true;
        m_pending.clear();
    }
    bool stopped = false;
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
        const std::size_t end = read.find_first_of("\r\n", searchFrom(m_pending, read));
        if (end == std::string_view::npos) {
            if (m_pending.size() + read.size() > kMaxFrame) {
                m_pending.clear();
                m_inFrame = false;
            } else {
                m_pending.append(read);
            }
            break;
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
            stopped = true;
            break;
        }
    }
    // A message whose CR has not come is taken once it reads whole (its length field tells when to look).
    if (!stopped && m_inFrame && lengthFieldCounts(m_pending) && parseDc09Frame(m_pending).fault == Dc09Fault::None) {
        m_inFrame = false;
        std::string frame;
        frame.swap(m_pending);
        handler(frame);
    }
}

std::string_view datagramFrame(std::string_view datagram)
{
    using namespace std::string_view_literals;
    const std::size_t start = datagram.find('\n');
    if (start != std::string_view::npos) {
        datagram.remove_prefix(start + 1);
    }
    const std::size_t end = datagram.find('\r', searchFrom({}, datagram));
    return withoutTrailing(end == std::string_view::npos ? datagram : datagram.substr(0, end), "\0"sv);
}

} // namespace dravnik::receivers
