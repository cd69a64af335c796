#include "app/desk_values.h"

#include <QJsonArray>
#include <QJsonObject>

#include "core/cp1251.h"

#include <optional>
#include <stdexcept>

namespace dravnik::app {
namespace {

QString text(std::string_view bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

QJsonArray textArray(const std::vector<std::string>& lines)
{
    QJsonArray array;
    for (const std::string& line : lines) {
        array.append(text(line));
    }
    return array;
}

// A password is never shown: only whether one is set.
QString shownText(const core::Control& control)
{
    if (control.secret && !control.text.empty()) {
        return QStringLiteral("********");
    }
    return text(control.text);
}

QJsonObject controlObject(const core::Control& control)
{
    return {
        {QStringLiteral("Caption"), text(control.caption)}, {QStringLiteral("Hint"), text(control.hint)},
        {QStringLiteral("Text"), shownText(control)},       {QStringLiteral("Checked"), control.checked},
        {QStringLiteral("Enabled"), control.enabled},       {QStringLiteral("Visible"), control.visible},
        {QStringLiteral("ItemIndex"), control.itemIndex},   {QStringLiteral("Items"), textArray(control.items)},
    };
}

QJsonValue tableValue(const core::EventTable& table, std::string_view property)
{
    if (property == "RowCount") {
        return table.rowCount();
    }
    if (property == "Row") {
        return table.currentRow();
    }
    if (property == "Awaiting") {
        QJsonArray rows;
        for (int r = 1; r < table.rowCount(); ++r) {
            if (table.awaiting(r) != 0) {
                rows.append(r);
            }
        }
        return rows;
    }
    if (property == "Rows") {
        QJsonArray rows;
        for (int r = 0; r < table.rowCount(); ++r) {
            QJsonArray cells;
            for (const std::string& cell : table.row(r).cells) {
                cells.append(text(cell));
            }
            rows.append(cells);
        }
        return rows;
    }
    throw std::invalid_argument("SG has no " + std::string(property));
}

QJsonArray journalLines(const core::Journal& journal)
{
    QJsonArray array;
    for (const std::string& line : journal.lines()) {
        array.append(text(core::cp1251ToUtf8(line)));
    }
    return array;
}

} // namespace

QJsonValue deskValue(Desk& desk, std::string_view control, std::string_view property)
{
    const auto shared = [&]() -> std::optional<QJsonValue> {
        if (control == "JournalLineCount") return desk.journal().JournalLineCount();
        if (control == "RetransmitCursor") return desk.retransmitter().RetransmitCursor();
        if (control == "RetransmitWait") return desk.retransmitter().RetransmitWait();
        if (control == "HeartbeatBusy") return desk.retransmitter().HeartbeatBusy();
        if (control == "ConnectionCount") return desk.servers().ConnectionCount();
        if (control == "ReportBusy") return desk.reportGuard().value();
        if (control == "SupervisionList") return text(core::cp1251ToUtf8(desk.supervision().text()));
        if (control == "SupervisionSecond") return desk.supervision().SupervisionSecond();
        if (control == "sMemoOpis") return journalLines(desk.journal());
        if (control == "UdpReportLine") return text(core::cp1251ToUtf8(desk.road().UdpReportLine()));
        if (control == "AwaitingCount") return desk.alarms().awaitingCount();
        if (control == "MqttCursor") return desk.publisher().cursor();
        if (control == "MqttState") return text(mqtt::stateText(desk.publisher().state()));
        return std::nullopt;
    }();
    if (shared) {
        if (!property.empty()) {
            throw std::invalid_argument(std::string(control) + " has no properties");
        }
        return *shared;
    }
    if (control == "SG") {
        return tableValue(desk.table(), property);
    }
    if (control == "StatusBar1" && property.size() == 6 && property.substr(0, 5) == "Panel" && property[5] >= '0' &&
        property[5] < '0' + core::StatusBar::kPanelCount) {
        return text(desk.statusBar().panel(property[5] - '0'));
    }
    if (control == "MainForm" && (property == "Left" || property == "Top")) {
        return property == "Left" ? desk.position().left : desk.position().top;
    }
    const core::Control* found = desk.controls().find(control);
    if (found == nullptr) {
        throw std::invalid_argument("nothing named " + std::string(control));
    }
    const QJsonObject all = controlObject(*found);
    if (property.empty()) {
        return all;
    }
    const QJsonValue value = all.value(text(property));
    if (value.isUndefined()) {
        throw std::invalid_argument(std::string(control) + " has no " + std::string(property));
    }
    return value;
}

} // namespace dravnik::app
