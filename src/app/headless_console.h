#pragma once

#include "app/desk.h"
#include "app/event_sink.h"
#include "app/headless_peers.h"
#include "app/command_input.h"

#include <QObject>

#include <string>
#include <string_view>

namespace dravnik::app {

// The desk without a window: what the operator would see goes to the event
// sink, operator actions come as command lines on stdin.
class HeadlessConsole final : public QObject {
    Q_OBJECT
public:
    HeadlessConsole(Desk& desk, HeadlessDialogs& dialogs, EventSink& sink);

    // Announces readiness and starts reading commands; call after FormCreate.
    void start();
    void handleLine(std::string_view line);
    // The close box: settings saved, then the question (answered yes when forced).
    void close(bool forceYes);

Q_SIGNALS:
    void closeAccepted();

private:
    void tellOperator();

    Desk& m_desk;
    HeadlessDialogs& m_dialogs;
    EventSink& m_sink;
    CommandInput m_input;
    std::string m_toldOperator; // who the output last said is signed in
};

} // namespace dravnik::app
