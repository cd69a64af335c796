#pragma once

#include "app/report_reading.h"

#include <QImage>
#include <QString>

#include <memory>

class QTextDocument;

namespace dravnik::app {

// A report made ready to be shown and written: its charts drawn once, then
// laid out as a document (for the preview and the PDF) or as a page of its
// own. Needs a QApplication and its thread.
class ReportPictures final {
public:
    explicit ReportPictures(const ReportData& data);

    // The HTML page with its pictures inside (data: addresses).
    QString standaloneHtml() const;
    // A document with the pictures as its resources; A4 wide.
    std::unique_ptr<QTextDocument> document() const;

private:
    const ReportData& m_data;
    QImage m_categories;
    QImage m_hours;
};

// Writes the report to path: a PDF of A4 pages (fonts embedded) or an HTML
// page. Written beside and renamed over, so a failed write leaves no half
// report. Returns why it could not (Ukrainian), or empty.
QString writeReportPdf(const ReportPictures& report, const QString& path);
QString writeReportHtml(const ReportPictures& report, const QString& path);

} // namespace dravnik::app
