#include "app/report/report_files.h"

#include "app/report/report_charts.h"
#include "app/report/report_html.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

namespace dravnik::app {
namespace {

// Picture pixels per dot of a chart: sharp on paper, small in the file.
constexpr double kChartScale = 2.0;
const QString kCategoryResource = QStringLiteral("chart-categories.png");
const QString kHourResource = QStringLiteral("chart-hours.png");

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString dataAddress(const QImage& image)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(image).toBase64());
}

QString failure(const QString& path, const QString& why)
{
    return QStringLiteral("Не вдалося записати звіт ") + path + QStringLiteral(": ") + why;
}

} // namespace

ReportPictures::ReportPictures(const ReportData& data) : m_data(data)
{
    if (data.figures.events > 0) {
        m_categories = categoryChart(data.figures, kChartScale);
        m_hours = hourChart(data.figures, kChartScale);
    }
}

QString ReportPictures::standaloneHtml() const
{
    if (m_categories.isNull()) {
        return reportHtml(m_data, {});
    }
    return reportHtml(m_data, {dataAddress(m_categories), dataAddress(m_hours)});
}

std::unique_ptr<QTextDocument> ReportPictures::document() const
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    if (m_categories.isNull()) {
        document->setHtml(reportHtml(m_data, {}));
        return document;
    }
    document->addResource(QTextDocument::ImageResource, QUrl(kCategoryResource), m_categories);
    document->addResource(QTextDocument::ImageResource, QUrl(kHourResource), m_hours);
    document->setHtml(reportHtml(m_data, {kCategoryResource, kHourResource}));
    return document;
}

QString writeReportPdf(const ReportPictures& report, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failure(path, file.errorString());
    }
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("Звіт пульта охорони"));
        writer.setCreator(QStringLiteral("dravnik"));
        // The document keeps margins of its own, 2 cm, when printed: the page has none. At 96
        // dots an inch the text of an A4 page is 640 dots wide, as the charts are.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setResolution(96);
        const std::unique_ptr<QTextDocument> document = report.document();
        document->print(&writer);
    }
    if (!file.commit()) {
        return failure(path, file.errorString());
    }
    return {};
}

QString writeReportHtml(const ReportPictures& report, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failure(path, file.errorString());
    }
    file.write(report.standaloneHtml().toUtf8());
    if (!file.commit()) {
        return failure(path, file.errorString());
    }
    return {};
}

} // namespace dravnik::app
