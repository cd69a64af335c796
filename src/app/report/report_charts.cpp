#include "app/report/report_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QPainter>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace dravnik::app {
namespace {

constexpr QSize kChartSize(640, 280); // dots at 96 an inch: the width of an A4 page's text

// The order the table shows them in, with "other" last.
constexpr int kCategoryOrder[] = {1, 2, 3, 4, 5, 6, 0};

QColor categoryColour(int category)
{
    switch (category) {
    case 1: return QColor(0xD3, 0x2F, 0x2F);
    case 2: return QColor(0xF5, 0x7C, 0x00);
    case 3: return QColor(0xC0, 0xA0, 0x00);
    case 4: return QColor(0x38, 0x8E, 0x3C);
    case 5: return QColor(0x19, 0x76, 0xD2);
    case 6: return QColor(0x75, 0x75, 0x75);
    default: return QColor(0xBD, 0xBD, 0xBD);
    }
}

// Small enough for 24 hours and seven kinds side by side.
QFont labelFont()
{
    QFont font;
    font.setPointSizeF(7.5);
    return font;
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont font = chart->titleFont();
    font.setPointSizeF(11);
    font.setBold(true);
    chart->setTitleFont(font);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setFont(labelFont());
    return chart;
}

QValueAxis* countAxis(long long highest)
{
    auto* axis = new QValueAxis;
    axis->setLabelsFont(labelFont());
    axis->setLabelFormat(QStringLiteral("%d"));
    const long long top = std::max(1LL, highest);
    axis->setRange(0, static_cast<double>(top));
    if (top <= 8) {
        axis->setTickCount(static_cast<int>(top) + 1); // whole numbers only: no 0, 0, 1, 1, 2
    } else {
        axis->applyNiceNumbers();
    }
    return axis;
}

// The chart laid out at its size and painted into a picture; the chart goes with its scene.
QImage picture(QChart* chart, double scale)
{
    QGraphicsScene scene;
    scene.addItem(chart);
    chart->resize(kChartSize);
    QImage image(kChartSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(kChartSize)), QRectF(QPointF(0, 0), QSizeF(kChartSize)));
    return image;
}

} // namespace

QString categoryCaption(int category)
{
    static const char* const captions[] = {"Інші", "Тривоги", "Спостереження", "Несправності",
                                           "Зняття й постановка", "Обходи", "Тестові"};
    return QString::fromUtf8(captions[category]);
}

QImage categoryChart(const core::ReportFigures& figures, double scale)
{
    QChart* chart = newChart(QStringLiteral("Події за видами"));
    // Bars across, so every kind's name has room beside its bar.
    auto* series = new QHorizontalBarSeries;
    auto* set = new QBarSet(QStringLiteral("Подій"));
    QStringList captions;
    long long highest = 0;
    // The first kind at the top, as the table lists them.
    for (auto category = std::rbegin(kCategoryOrder); category != std::rend(kCategoryOrder); ++category) {
        const long long count = figures.byCategory[static_cast<std::size_t>(*category)];
        *set << static_cast<double>(count);
        captions << categoryCaption(*category);
        highest = std::max(highest, count);
    }
    set->setColor(QColor(0x45, 0x5A, 0x64));
    set->setLabelColor(Qt::black);
    set->setLabelFont(labelFont());
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(15); // whole counts, never 1.4e+06
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->setLabelsFont(labelFont());
    categories->append(captions);
    chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    QValueAxis* counts = countAxis(highest + highest / 6 + 1); // room for the labels beside the bars
    chart->addAxis(counts, Qt::AlignBottom);
    series->attachAxis(counts);
    chart->legend()->hide();
    return picture(chart, scale);
}

QImage hourChart(const core::ReportFigures& figures, double scale)
{
    QChart* chart = newChart(QStringLiteral("Події за годинами доби"));
    auto* series = new QStackedBarSeries;
    long long highest = 0;
    for (const auto& hour : figures.byHour) {
        long long total = 0;
        for (const long long count : hour) {
            total += count;
        }
        highest = std::max(highest, total);
    }
    for (const int category : kCategoryOrder) {
        auto* set = new QBarSet(categoryCaption(category));
        set->setColor(categoryColour(category));
        set->setBorderColor(categoryColour(category));
        for (const auto& hour : figures.byHour) {
            *set << static_cast<double>(hour[static_cast<std::size_t>(category)]);
        }
        series->append(set);
    }
    series->setBarWidth(0.8);
    chart->addSeries(series);
    auto* hours = new QBarCategoryAxis;
    hours->setLabelsFont(labelFont());
    for (int hour = 0; hour < 24; ++hour) {
        hours->append(QString::number(hour));
    }
    chart->addAxis(hours, Qt::AlignBottom);
    series->attachAxis(hours);
    QValueAxis* counts = countAxis(highest);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(counts);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return picture(chart, scale);
}

} // namespace dravnik::app
