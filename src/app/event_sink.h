#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::app {

// What the headless console tells the person or script watching it.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void ready() = 0;
    // colour empty: none; links that came with the event, if any
    virtual void row(int row, const std::array<std::string, 7>& cells, std::string_view colour,
                     const std::vector<std::string>& links) = 0;
    virtual void rowDeleted(int row) = 0;
    virtual void sound(std::string_view sound) = 0;
    virtual void status(int panel, std::string_view text) = 0;
    virtual void message(std::string_view text) = 0;
    virtual void confirm(std::string_view text, bool yes) = 0;
    virtual void value(std::string_view name, const QJsonValue& value) = 0;
    virtual void error(std::string_view text) = 0;
    // An alarm acknowledged (row 0 when its row has left the table) with its
    // journal line (UTF-8), how many seconds it waited, who acknowledged it
    // and what was done; how many wait now.
    struct Acknowledgement {
        int row = 0;
        std::string journalLine;
        long long waitedSeconds = 0;
        std::string operatorName; // empty: nobody signed in
        int disposition = 0;      // 0: none given
        std::string comment;
    };
    virtual void acknowledged(const Acknowledgement& ack) = 0;
    virtual void awaiting(int count) = 0;
    // An object's card as asked for (empty: it has none), and a step of an
    // alarm's plan done.
    virtual void card(std::string_view object, const QJsonObject& card) = 0;
    virtual void planStep(int row, int step, std::string_view text) = 0;
    // Who is signed in now: name empty for nobody.
    virtual void operatorChanged(std::string_view name, std::string_view role) = 0;
    // At a seat: who holds the waiting alarm of a row now (empty: nobody).
    virtual void held(int row, std::string_view by) = 0;
};

} // namespace dravnik::app
