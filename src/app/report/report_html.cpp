#include "app/report/report_html.h"

#include "app/report/report_charts.h"
#include "core/clock.h"

#include <QLocale>
#include <QStringList>

#include <filesystem>

namespace dravnik::app {
namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8).toHtmlEscaped(); }
QString text(const char* utf8) { return QString::fromUtf8(utf8).toHtmlEscaped(); }
// Grouped by thousands as Ukrainian has it: 3 650 000.
QString number(long long value) { return QLocale(QLocale::Ukrainian).toString(value); }

QString dateTime(const core::LocalDateTime& t)
{
    return QString::fromStdString(core::formatDate(t) + " " + core::formatTime(t));
}

QString date(const core::CalendarDate& d) { return dateTime({d.year, d.month, d.day, 0, 0, 0}).left(8); }

QString twoDigits(long long value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A table: a header row and rows of cells already escaped.
class Table {
public:
    explicit Table(const QStringList& header)
    {
        m_html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><tr>");
        for (const QString& cell : header) {
            m_html += QStringLiteral("<th bgcolor=\"#e0e0e0\" align=\"left\">") + cell.toHtmlEscaped() +
                      QStringLiteral("</th>");
        }
        m_html += QStringLiteral("</tr>\n");
    }

    void row(const QStringList& cells)
    {
        m_html += QStringLiteral("<tr>");
        for (const QString& cell : cells) {
            m_html += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
        }
        m_html += QStringLiteral("</tr>\n");
    }

    QString html() const { return m_html + QStringLiteral("</table>\n"); }

private:
    QString m_html;
};

QString heading(const char* title) { return QStringLiteral("<h2>") + text(title) + QStringLiteral("</h2>\n"); }
QString paragraph(const QString& escaped) { return QStringLiteral("<p>") + escaped + QStringLiteral("</p>\n"); }

QString operatorName(const std::string& name) { return name.empty() ? text("без оператора") : text(name); }

QString acknowledgementText(const std::optional<core::AckRecord>& ack)
{
    if (!ack) {
        return text("не підтверджено");
    }
    return dateTime(ack->acknowledged) + QStringLiteral(", ") + operatorName(ack->operatorName) +
           QStringLiteral(", ") + durationText(ack->waitedSeconds);
}

QString shownPath(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    const std::filesystem::path relative = path.lexically_relative(folder);
    return text((relative.empty() || relative.native().starts_with("..") ? path : relative).string());
}

// "History/01.11.26.txt … History/30.11.26.txt (30 файлів), events.txt": a long list by its ends.
QString filesText(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder)
{
    if (files.empty()) {
        return text("жодного");
    }
    QStringList names;
    for (const std::filesystem::path& file : files) {
        names << shownPath(file, folder);
    }
    if (names.size() <= 4) {
        return names.join(QStringLiteral(", "));
    }
    return names.front() + QStringLiteral(" … ") + names.back() + text(" (файлів: ") + number(names.size()) +
           QStringLiteral(")");
}

QString periodText(const ReportData& data)
{
    const auto& f = data.figures;
    const QString from = data.from ? date(*data.from)
                         : f.firstEvent ? dateTime(*f.firstEvent).left(8) + text(" (перший запис)")
                                        : text("перший запис");
    const QString to = data.to ? date(*data.to)
                       : f.lastEvent ? dateTime(*f.lastEvent).left(8) + text(" (останній запис)")
                                     : text("останній запис");
    return from + QStringLiteral(" — ") + to;
}

QString limitNote(long long total)
{
    const auto limit = static_cast<long long>(core::kReportListLimit);
    return total > limit ? paragraph(text("Показано перші ") + number(limit) + text(" з ") + number(total) +
                                     QStringLiteral("."))
                         : QString();
}

QString header(const ReportData& data)
{
    QString html = QStringLiteral("<h1>") + text("Звіт пульта охорони") + QStringLiteral("</h1>\n");
    Table about({QStringLiteral("Що"), QStringLiteral("Значення")});
    about.row({text("Період"), periodText(data)});
    QStringList objects;
    for (const std::string& object : data.objects) {
        objects << text(object);
    }
    about.row({text("Об’єкти"), objects.isEmpty() ? text("усі") : objects.join(QStringLiteral(", "))});
    std::error_code unknown;
    std::filesystem::path folder = std::filesystem::absolute(data.folder, unknown).lexically_normal();
    if (!folder.has_filename()) {
        folder = folder.parent_path(); // "/srv/desk/." reads as "/srv/desk"
    }
    about.row({text("Тека"), text((unknown ? data.folder : folder).string())});
    about.row({text("Прочитано журнал"), filesText(data.sources.journal, data.folder)});
    about.row({text("Прочитано підтвердження"), filesText(data.sources.acknowledgements, data.folder)});
    about.row({text("Складено"), dateTime(data.madeAt)});
    html += about.html();

    const core::HistorySummary& summary = data.summary;
    if (!summary.journalFound) {
        html += paragraph(QStringLiteral("<b>") + text("У теці немає журналу (events.txt) і файлів History.") +
                          QStringLiteral("</b>"));
    } else if (data.figures.events == 0) {
        html += paragraph(QStringLiteral("<b>") + text("За період подій немає.") + QStringLiteral("</b>"));
    }
    for (const std::string& reason : summary.unreadable) {
        html += paragraph(QStringLiteral("<b>") + text("Не вдалося прочитати: ") + text(reason) +
                          QStringLiteral("</b>"));
    }
    if (summary.damaged > 0) {
        html += paragraph(text("Пропущено пошкоджених рядків: ") + number(summary.damaged) + text(" (перший: ") +
                          shownPath(summary.firstDamaged->file, data.folder) + text(", рядок ") +
                          number(summary.firstDamaged->lineNumber) + QStringLiteral(")"));
    }
    if (summary.cancelled) {
        html += paragraph(QStringLiteral("<b>") + text("Читання перервано: звіт неповний.") + QStringLiteral("</b>"));
    }
    return html;
}

QString totals(const core::ReportFigures& f)
{
    Table table({QStringLiteral("Подій"), QStringLiteral("Тривог"), QStringLiteral("Несправностей"),
                 QStringLiteral("Чекали оператора"), QStringLiteral("Не підтверджено")});
    table.row({number(f.events), number(f.alarms), number(f.troubles), number(f.waiting), number(f.neverAcknowledged)});
    return table.html();
}

QString charts(const ChartSources& sources)
{
    QString html;
    for (const QString& source : {sources.categories, sources.hours}) {
        if (!source.isEmpty()) {
            html += QStringLiteral("<p><img src=\"") + source + QStringLiteral("\" width=\"640\"></p>\n");
        }
    }
    return html;
}

QString acknowledgements(const core::ReportFigures& f)
{
    QString html = heading("Час підтвердження тривог, несправностей і порушень розкладу");
    Table table({QStringLiteral("Оператор"), QStringLiteral("Підтверджено"), QStringLiteral("Медіана"),
                 QStringLiteral("90-й процентиль"), QStringLiteral("Найдовше")});
    auto row = [&](const QString& who, const core::DurationFigures& d) {
        if (d.count == 0) {
            table.row({who, number(0), QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—")});
        } else {
            table.row({who, number(d.count), durationText(d.median), durationText(d.p90), durationText(d.longest)});
        }
    };
    for (const core::OperatorFigures& figures : f.operators) {
        row(operatorName(figures.name), figures.times);
    }
    row(QStringLiteral("<b>") + text("Усі оператори") + QStringLiteral("</b>"), f.acknowledgement);
    html += table.html();
    html += paragraph(text("Не підтверджено жодного разу: ") + number(f.neverAcknowledged) + text(" з ") +
                      number(f.waiting) + QStringLiteral("."));
    return html;
}

QString dispositions(const core::ReportFigures& f)
{
    QString html = heading("Рішення операторів");
    if (f.dispositions.empty()) {
        return html + paragraph(text("Підтверджень за період немає."));
    }
    Table table({QStringLiteral("№"), QStringLiteral("Рішення"), QStringLiteral("Кількість")});
    for (const core::DispositionCount& d : f.dispositions) {
        const QString what = d.number == 0        ? text("без рішення")
                             : d.text.empty()     ? text("(немає в списку рішень)")
                                                  : text(d.text);
        table.row({number(d.number), what, number(d.count)});
    }
    return html + table.html();
}

QString objectsTable(const char* title, const std::vector<core::ObjectFigures>& objects, const char* none)
{
    QString html = heading(title);
    if (objects.empty()) {
        return html + paragraph(text(none));
    }
    Table table({QStringLiteral("Об’єкт"), QStringLiteral("Адреса"), QStringLiteral("Тривог"),
                 QStringLiteral("Хибних тривог")});
    for (const core::ObjectFigures& o : objects) {
        table.row({text(o.object), text(o.address), number(o.alarms), number(o.falseAlarms)});
    }
    return html + table.html();
}

QString supervision(const core::ReportFigures& f)
{
    QString html = heading("Втрати зв’язку з об’єктами");
    if (f.losses.empty()) {
        return html + paragraph(text("Втрат зв’язку за період немає."));
    }
    Table byObject({QStringLiteral("Об’єкт"), QStringLiteral("Адреса"), QStringLiteral("Втрат"),
                    QStringLiteral("Разом"), QStringLiteral("Найдовша"), QStringLiteral("Наприкінці періоду")});
    for (const core::ObjectLosses& o : f.lossesByObject) {
        byObject.row({text(o.object), text(o.address), number(o.losses), durationText(o.totalSeconds),
                      durationText(o.longestSeconds), o.stillLost ? text("немає зв’язку") : text("на зв’язку")});
    }
    html += byObject.html() + QStringLiteral("<h3>") + text("Кожна втрата") + QStringLiteral("</h3>\n");
    Table each({QStringLiteral("Об’єкт"), QStringLiteral("Втрачено"), QStringLiteral("Відновлено"),
                QStringLiteral("Тривалість")});
    for (std::size_t i = 0; i < f.losses.size() && i < core::kReportListLimit; ++i) {
        const core::SupervisionLoss& loss = f.losses[i];
        each.row({text(loss.object), dateTime(loss.lost),
                  loss.restored ? dateTime(*loss.restored) : text("не відновлено"), durationText(loss.seconds)});
    }
    return html + each.html() + limitNote(static_cast<long long>(f.losses.size()));
}

QString schedule(const core::ReportFigures& f)
{
    QString html = heading("Порушення розкладу");
    if (f.scheduleExceptions.empty()) {
        return html + paragraph(text("Порушень розкладу за період немає."));
    }
    Table table({QStringLiteral("Час"), QStringLiteral("Об’єкт"), QStringLiteral("Адреса"), QStringLiteral("Подія"),
                 QStringLiteral("Підтвердження")});
    for (std::size_t i = 0; i < f.scheduleExceptions.size() && i < core::kReportListLimit; ++i) {
        const core::ScheduleException& e = f.scheduleExceptions[i];
        table.row({dateTime(e.when), text(e.object), text(e.address), text(e.text),
                   acknowledgementText(e.acknowledgement)});
    }
    return html + table.html() + limitNote(static_cast<long long>(f.scheduleExceptions.size()));
}

QString objectEvents(const ReportData& data)
{
    const auto& events = data.figures.objectEvents;
    QString html = QStringLiteral("<h2>") + text("Події об’єкта ") + text(data.objects.front()) +
                   QStringLiteral("</h2>\n");
    if (events.empty()) {
        return html + paragraph(text("За період подій немає."));
    }
    html += paragraph(text("Адреса: ") + text(events.front().address));
    Table table({QStringLiteral("Час"), QStringLiteral("Порт"), QStringLiteral("Подія"), QStringLiteral("Група"),
                 QStringLiteral("Зона"), QStringLiteral("Підтвердження"), QStringLiteral("Рішення")});
    for (const core::HistoryEvent& e : events) {
        table.row({dateTime(e.when), text(e.port), text(e.look.text()), text(e.group), text(e.zone),
                   e.acknowledgement ? acknowledgementText(e.acknowledgement) : QString(),
                   text(e.dispositionText)});
    }
    return html + table.html() + limitNote(data.figures.objectEventCount);
}

} // namespace

QString durationText(long long seconds)
{
    if (seconds < 60) {
        return number(seconds) + QStringLiteral(" с");
    }
    if (seconds < 3600) {
        return number(seconds / 60) + QStringLiteral(" хв ") + twoDigits(seconds % 60) + QStringLiteral(" с");
    }
    if (seconds < 86400) {
        return number(seconds / 3600) + QStringLiteral(" год ") + twoDigits(seconds / 60 % 60) +
               QStringLiteral(" хв");
    }
    return number(seconds / 86400) + QStringLiteral(" дн ") + twoDigits(seconds / 3600 % 24) + QStringLiteral(" год");
}

QString reportHtml(const ReportData& data, const ChartSources& chartSources)
{
    const core::ReportFigures& f = data.figures;
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"uk\"><head><meta charset=\"utf-8\"><title>") +
                   text("Звіт пульта охорони") + QStringLiteral("</title>\n<style>") +
                   QStringLiteral("body{font-family:'DejaVu Sans',sans-serif;font-size:9pt;}"
                                  "h1{font-size:15pt;}h2{font-size:12pt;margin-top:14pt;}h3{font-size:10pt;}"
                                  "table{border-collapse:collapse;}th,td{border:1px solid #999;}") +
                   QStringLiteral("</style></head><body>\n");
    html += header(data);
    if (f.events > 0) {
        html += totals(f) + charts(chartSources) + acknowledgements(f) + dispositions(f) +
                objectsTable("Об’єкти з найбільшою кількістю тривог", f.mostAlarms, "Тривог за період немає.") +
                objectsTable("Об’єкти з найбільшою кількістю хибних тривог", f.mostFalseAlarms,
                             "Хибних тривог за період немає.") +
                supervision(f) + schedule(f);
    }
    if (data.objects.size() == 1) {
        html += objectEvents(data);
    }
    return html + QStringLiteral("</body></html>\n");
}

} // namespace dravnik::app
