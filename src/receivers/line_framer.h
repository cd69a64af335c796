#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dravnik::receivers {

// Cuts the byte stream of one sender (a TCP connection, the serial receiver)
// into frames, in arrival order:
// - a read that is exactly a report (21 bytes, first "5") is one frame
//   whatever its last byte, as it always was, when nothing is pending;
// - otherwise a frame ends at a line terminator and keeps it; a longer frame
//   is cut to its last 21 bytes when those are a report, so garbage before
//   a report does not hide it; a lone terminator (the LF of CR LF) is none;
// - pending bytes that are exactly a report are one frame, so a report split
//   over reads is joined whatever its last byte;
// - bytes that cannot begin a frame are dropped, and no more than
//   kPendingLimit bytes ever wait for a terminator.
class LineFramer final {
public:
    static constexpr std::size_t kPendingLimit = 256;

    void append(std::string_view read);
    // The next complete frame; it stays valid until the next call.
    std::optional<std::string_view> next();
    // Drops everything not taken yet.
    void clear();

    // Bytes appended and not yet taken as frames.
    std::size_t pendingSize() const { return m_buffer.size() - m_start; }

private:
    std::string m_buffer;
    std::size_t m_start = 0;  // the bytes before it are taken
    bool m_wholeRead = false; // the pending bytes are one read that is a report
};

} // namespace dravnik::receivers
