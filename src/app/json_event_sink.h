#pragma once

#include "app/event_sink.h"

#include <cstdio>

namespace dravnik::app {

// One JSON object per line, UTF-8, flushed per line, for scripts.
class JsonEventSink final : public EventSink {
public:
    explicit JsonEventSink(std::FILE* out) : m_out(out) {}

    void ready() override;
    void row(int row, const std::array<std::string, 7>& cells, std::string_view colour) override;
    void rowDeleted(int row) override;
    void sound(std::string_view sound) override;
    void status(int panel, std::string_view text) override;
    void message(std::string_view text) override;
    void confirm(std::string_view text, bool yes) override;
    void value(std::string_view name, const QJsonValue& value) override;
    void error(std::string_view text) override;

private:
    std::FILE* m_out;
};

} // namespace dravnik::app
