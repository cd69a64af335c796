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
// after it, or the whole datagram less a trailing CR when it has no LF.
std::string_view datagramFrame(std::string_view datagram);

} // namespace dravnik::receivers
