#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace dravnik::app {

// Cuts the headless console's input into command lines at LF. A line longer
// than kMaxLineLength is no command: it is dropped whole, up to and
// including its LF, however many reads it spans, so no tail of it is ever
// taken for a command of its own; the caller hears of it once.
class InputLines final {
public:
    static constexpr std::size_t kMaxLineLength = 65536;

    using Line = std::function<void(std::string_view line)>;
    using TooLong = std::function<void()>;

    // Hands on every line the bytes complete, in order, and calls tooLong
    // once for each line dropped.
    void feed(std::string_view bytes, const Line& line, const TooLong& tooLong);

private:
    std::string m_pending;  // the start of a line not yet ended
    bool m_dropping = false; // within a line that is too long
};

} // namespace dravnik::app
