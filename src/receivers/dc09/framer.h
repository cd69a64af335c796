#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace dravnik::receivers {

// Cuts the byte stream of one DC-09 sender into messages: a message starts
// at LF and ends at the next CR; both are left out of the frame handed on.
// Bytes outside LF ... CR are dropped, an LF inside a message starts it
// anew, and a message that grows past kMaxFrame bytes without its CR is
// dropped whole. Several messages in one read and one message split over
// reads come out the same.
//
// What real panels do besides: the two bytes after the LF may be a binary
// CRC, so no CR or LF is looked for there when the message is laid out so
// (its quote after them and four length digits); a read without LF that begins as
// a message does is a message without its LF; and a message whose CR has not
// come is handed on at the end of a read when it is already whole (its
// length and CRC check out).
class Dc09Framer final {
public:
    static constexpr std::size_t kMaxFrame = 4096;

    // Returns false to stop: the rest of this read is then dropped.
    using FrameHandler = std::function<bool(std::string_view frame)>;

    void feed(std::string_view read, const FrameHandler& handler);

    std::size_t pendingSize() const { return m_pending.size(); }

private:
    std::string m_pending; // from an LF on, without it
    bool m_inFrame = false;
};

// The message of one datagram: the bytes between its first LF and the CR
// after it, or from the start when it has no LF, to its end when it has no
// CR (trailing NUL bytes left out).
std::string_view datagramFrame(std::string_view datagram);

} // namespace dravnik::receivers
