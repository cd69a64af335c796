#pragma once

#include "app/program_options.h"

namespace dravnik::app {

// The desk with its window; returns the program's exit status.
int runWindow(int argc, char** argv, const ProgramOptions& options);

// The desk without a window: JSON lines out, commands in.
int runHeadless(int argc, char** argv, const ProgramOptions& options);

} // namespace dravnik::app
