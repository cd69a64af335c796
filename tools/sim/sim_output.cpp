#include "sim/sim_output.h"

#include <cstdio>

namespace dravnik::sim {

namespace {

// Flushed at once: an operator watches these lines live, and a test that
// kills the process must not lose them in a buffer.
void writeLine(std::FILE* stream, const std::string& text)
{
    std::fputs(text.c_str(), stream);
    if (text.empty() || text.back() != '\n') {
        std::fputc('\n', stream);
    }
    std::fflush(stream);
}

} // namespace

void SimOutput::event(const std::string& line) const
{
    if (!m_json) {
        writeLine(stdout, line);
    }
}

void SimOutput::summary(const std::string& text) const
{
    writeLine(stdout, text);
}

void SimOutput::error(const std::string& line) const
{
    writeLine(stderr, "dravnik-sim: " + line);
}

} // namespace dravnik::sim
