#pragma once

#include "app/report_reading.h"

#include <QString>

namespace dravnik::app {

// Where the report's pictures come from: a data: address for a page of its
// own, a resource name for a QTextDocument. Empty: the chart is left out.
struct ChartSources {
    QString categories;
    QString hours;
};

// The report as one HTML page, in the subset of HTML that QTextDocument lays
// out too, so the PDF and the page say the same.
QString reportHtml(const ReportData& data, const ChartSources& charts);

// "45 с", "12 хв 05 с", "2 год 03 хв", "3 дн 04 год".
QString durationText(long long seconds);

} // namespace dravnik::app
