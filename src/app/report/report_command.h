#pragma once

#include <string>
#include <vector>

namespace dravnik::app {

// "dravnik report ...": reads the journal, the acknowledgements and the
// history of a working folder and writes the report as a PDF or an HTML
// page (to stdout when no file is named), problems on stderr. It starts no
// desk; the charts are drawn off screen, so it needs no display. Returns the
// exit status: 0 written, 1 the journal could not be read or the report not
// written, 2 a bad command line. argc and argv: for the Qt application.
int runReportCommand(int argc, char** argv, const std::vector<std::string>& arguments);

} // namespace dravnik::app
