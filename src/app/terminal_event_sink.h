#pragma once

#include "app/event_sink.h"

#include <cstdio>

namespace dravnik::app {

// For a person at a terminal: one readable line per event, rows in their
// category's colour, messages and warnings marked.
class TerminalEventSink final : public EventSink {
public:
    explicit TerminalEventSink(std::FILE* out) : m_out(out) {}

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

private:
    void line(std::string_view style, const std::string& text);

    std::FILE* m_out;
};

} // namespace dravnik::app
