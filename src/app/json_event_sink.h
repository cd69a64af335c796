#pragma once

#include "app/event_sink.h"

#include <QTimer>

#include <cstdio>
#include <string>

namespace dravnik::app {

// One JSON object per line, UTF-8, for scripts. Lines are written out before
// the event loop next waits, all lines of one turn in one write: a busy desk
// then pays one system call per report, not one per line.
class JsonEventSink final : public EventSink {
public:
    explicit JsonEventSink(std::FILE* out);
    ~JsonEventSink() override;

    void ready() override;
    void row(int row, const std::array<std::string, 7>& cells, std::string_view colour,
                     const std::vector<std::string>& links) override;
    void rowDeleted(int row) override;
    void sound(std::string_view sound) override;
    void status(int panel, std::string_view text) override;
    void message(std::string_view text) override;
    void confirm(std::string_view text, bool yes) override;
    void value(std::string_view name, const QJsonValue& value) override;
    void error(std::string_view text) override;
    void acknowledged(const Acknowledgement& ack) override;
    void awaiting(int count) override;
    void operatorChanged(std::string_view name, std::string_view role) override;
    void held(int row, std::string_view by) override;
    void card(std::string_view object, const QJsonObject& card) override;
    void planStep(int row, int step, std::string_view text) override;

    void flush();

private:
    // Opens {"event":NAME and returns the buffer for the remaining fields.
    std::string& begin(std::string_view name);
    void end();

    std::FILE* m_out;
    std::string m_pending;
    QTimer m_flush;
};

} // namespace dravnik::app
