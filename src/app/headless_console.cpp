#include "app/headless_console.h"

#include "app/card_json.h"
#include "app/desk_values.h"
#include "app/headless_command.h"
#include "app/table_events.h"
#include "core/cp1251.h"

#include <stdexcept>

namespace dravnik::app {

HeadlessConsole::HeadlessConsole(Desk& desk, HeadlessDialogs& dialogs, EventSink& sink)
    : m_desk(desk), m_dialogs(dialogs), m_sink(sink),
      m_input([this](std::string_view line) { handleLine(line); }, [this] { m_sink.error("command line too long"); })
{
    forwardTableEvents(m_sink, desk.table(), desk.rowFilled(), desk.statusBar());
    desk.alarms().acknowledged.connect([this](int row, const core::AckRecord& record) {
        m_sink.acknowledged({row, core::cp1251ToUtf8(record.journalLine), record.waitedSeconds, record.operatorName,
                             record.disposition, record.comment});
    });
    desk.alarms().countChanged.connect([this](int count) { m_sink.awaiting(count); });
    desk.operators().changed.connect([this] { tellOperator(); });
}

void HeadlessConsole::tellOperator()
{
    const auto& signedIn = m_desk.operators().signedIn();
    const std::string name = signedIn ? signedIn->name : std::string{};
    if (name == m_toldOperator) {
        return;
    }
    m_toldOperator = name;
    m_sink.operatorChanged(name, signedIn ? core::roleName(signedIn->role) : std::string_view{});
}

void HeadlessConsole::start()
{
    m_sink.ready();
    m_input.start();
}

void HeadlessConsole::close(bool forceYes)
{
    if (forceYes) {
        m_dialogs.answerNextYes();
    }
    if (m_desk.FormCloseQuery()) {
        Q_EMIT closeAccepted();
    }
}

void HeadlessConsole::handleLine(std::string_view line)
{
    const HeadlessCommand command = parseHeadlessCommand(line);
    try {
        if (const auto* set = std::get_if<SetCommand>(&command)) {
            if (set->property == "Checked") {
                if (set->value != "true" && set->value != "false") {
                    throw std::invalid_argument("Checked takes true or false");
                }
                m_desk.setChecked(set->control, set->value == "true");
            } else if (set->property == "Text") {
                m_desk.setText(set->control, set->value);
                m_desk.commitText(set->control); // a line is a finished field
            } else if (set->property == "ItemIndex") {
                std::size_t used = 0;
                int index = 0;
                try {
                    index = std::stoi(set->value, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                if (used == 0 || used != set->value.size()) {
                    throw std::invalid_argument("ItemIndex takes an integer");
                }
                m_desk.setItemIndex(set->control, index);
            } else {
                throw std::invalid_argument("cannot set " + set->property);
            }
        } else if (const auto* click = std::get_if<ClickCommand>(&command)) {
            m_desk.click(click->control);
        } else if (const auto* key = std::get_if<KeyCommand>(&command)) {
            m_desk.key(key->key);
        } else if (const auto* answer = std::get_if<AnswerCommand>(&command)) {
            m_dialogs.queueAnswer(answer->yes);
        } else if (const auto* file = std::get_if<FileCommand>(&command)) {
            m_dialogs.queueFile(file->path);
        } else if (const auto* get = std::get_if<GetCommand>(&command)) {
            m_sink.value(get->name, deskValue(m_desk, get->control, get->property));
        } else if (const auto* ack = std::get_if<AckCommand>(&command)) {
            if (!ack->row) {
                m_desk.acknowledgeAll(ack->disposition, ack->comment);
            } else if (!m_desk.acknowledgeRow(*ack->row, ack->disposition, ack->comment)) {
                throw std::invalid_argument("row " + std::to_string(*ack->row) + " waits for no acknowledgement");
            }
        } else if (const auto* login = std::get_if<LoginCommand>(&command)) {
            m_desk.signIn(login->name, login->password, [this](const std::string& error) {
                if (!error.empty()) {
                    m_sink.error(error);
                }
            });
        } else if (const auto* card = std::get_if<CardCommand>(&command)) {
            const core::ObjectCard* found = m_desk.cards().find(card->object);
            m_sink.card(card->object, found != nullptr ? cardJson(*found) : QJsonObject());
        } else if (const auto* step = std::get_if<StepCommand>(&command)) {
            m_desk.tickPlanStep(step->row, step->step);
            m_sink.planStep(step->row, step->step, m_desk.planOf(step->row)->steps[std::size_t(step->step) - 1]);
        } else if (std::holds_alternative<LogoutCommand>(command)) {
            m_desk.signOut();
        } else if (std::holds_alternative<TakeCommand>(command)) {
            throw std::invalid_argument("take and release are for operator seats: the desk acknowledges directly");
        } else if (std::holds_alternative<QuitCommand>(command)) {
            close(false);
        } else if (const auto* error = std::get_if<CommandError>(&command)) {
            m_sink.error(error->text);
        }
    } catch (const std::invalid_argument& error) {
        m_sink.error(error.what());
    }
}

} // namespace dravnik::app
