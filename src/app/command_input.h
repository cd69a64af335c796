#pragma once

#include "app/input_lines.h"

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <string_view>

namespace dravnik::app {

// Command lines from standard input, read as they come without blocking the
// event loop; a line too long to be a command is told once and dropped.
// At the end of input nothing more is read; the program runs on.
class CommandInput final : public QObject {
    Q_OBJECT

public:
    CommandInput(InputLines::Line line, InputLines::TooLong tooLong);

    void start() { m_input.setEnabled(true); }

private:
    void read();

    InputLines::Line m_line;
    InputLines::TooLong m_tooLong;
    QSocketNotifier m_input;
    InputLines m_lines;
};

} // namespace dravnik::app
