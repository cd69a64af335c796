#pragma once

#include "app/desk.h"

#include <QJsonValue>

#include <string_view>

namespace dravnik::app {

// The value a script asks for with "get": a control property (Checked, Text,
// ItemIndex, Items, Enabled, Visible, Caption, Hint), the table (SG.RowCount,
// SG.Rows, SG.Row, SG.Awaiting: the rows waiting to be acknowledged), a status
// panel (StatusBar1.Panel0..4), the window (MainForm.Caption, MainForm.Left,
// MainForm.Top) or a shared value (JournalLineCount, RetransmitCursor, ...,
// AwaitingCount, MqttCursor, MqttState). A password's text shows as
// asterisks. Throws std::invalid_argument
// for a name the desk does not have.
QJsonValue deskValue(Desk& desk, std::string_view control, std::string_view property);

} // namespace dravnik::app
