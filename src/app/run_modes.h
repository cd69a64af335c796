#pragma once

#include "app/event_sink.h"
#include "app/program_options.h"

#include <memory>
#include <string>

namespace dravnik::app {

// The desk with its window; returns the program's exit status.
int runWindow(int argc, char** argv, const ProgramOptions& options);

// A box that says why the console does not start, for an operator who
// started it from a menu and sees no terminal.
void showStartRefusal(int argc, char** argv, const std::string& text);

// Where a console without a window writes: readable lines on a terminal,
// JSON lines for a script (or when asked for them).
std::unique_ptr<EventSink> headlessOutput(const ProgramOptions& options);

// The desk without a window: JSON lines out, commands in.
int runHeadless(int argc, char** argv, const ProgramOptions& options);

// A viewer seat on the broker of --viewer, in a window or as JSON lines.
int runViewer(int argc, char** argv, const ProgramOptions& options, bool withWindow);

} // namespace dravnik::app
