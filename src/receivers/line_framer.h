#pragma once

#include <cstddef>
#include <functional>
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

    // Returns false to stop: the rest of the stream is then dropped.
    using FrameHandler = std::function<bool(std::string_view frame)>;

    // Hands every complete frame of the stream so far to `handler`.
    // The handler must not destroy the framer.
    void feed(std::string_view read, const FrameHandler& handler);

    std::size_t pendingSize() const { return m_pending.size(); }

private:
    void keep(std::string_view rest);

    std::string m_pending;
};

} // namespace dravnik::receivers
