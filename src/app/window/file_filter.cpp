#include "app/window/file_filter.h"

#include <QStringList>

namespace dravnik::app {

QString qtFileFilter(std::string_view pairs)
{
    const QStringList parts =
        QString::fromUtf8(pairs.data(), static_cast<qsizetype>(pairs.size())).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace dravnik::app
