#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace dravnik::testing {

struct CommandOutcome {
    int exitCode = -1; // -1: it did not end by itself in time, or crashed
    std::string out;
    std::string err;
};

// A program as an operator's shell runs it, without a display: a program
// that made a Qt GUI application on one here would abort.
CommandOutcome runWithoutDisplay(const QString& program, const QStringList& arguments, int timeoutMs = 120000);

} // namespace dravnik::testing
