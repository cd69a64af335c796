#include "app/command_input.h"

#include <cerrno>
#include <unistd.h>

namespace dravnik::app {

CommandInput::CommandInput(InputLines::Line line, InputLines::TooLong tooLong)
    : m_line(std::move(line)), m_tooLong(std::move(tooLong)), m_input(STDIN_FILENO, QSocketNotifier::Read)
{
    m_input.setEnabled(false);
    connect(&m_input, &QSocketNotifier::activated, this, &CommandInput::read);
}

void CommandInput::read()
{
    char buffer[4096];
    const auto got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (got <= 0) {
        m_input.setEnabled(false);
        return;
    }
    m_lines.feed(std::string_view(buffer, static_cast<std::size_t>(got)), m_line, m_tooLong);
}

} // namespace dravnik::app
