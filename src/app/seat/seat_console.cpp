/*
 * Turns each line from standard input into a request on the seat, and each of the seat's signals
 * into a call on the sink. The constructor wires the seat's signals to the sink. CommandInput
 * hands each line to handleLine, which parses it and dispatches on the kind of command. A request
 * the seat cannot send throws invalid_argument, and a line that does not parse comes back as a
 * CommandError; both reach the sink as errors.
 */
#include "app/seat/seat_console.h"

#include "app/headless_command.h"

#include <stdexcept>

namespace dravnik::app {

// CommandInput gets two callbacks: one for each line, and one that reports an overlong line as an
// error instead of handling it.
SeatConsole::SeatConsole(ViewerSeat& seat, EventSink& sink)
    : m_seat(seat), m_sink(sink),
      m_input([this](std::string_view line) { handleLine(line); }, [this] { m_sink.error("command line too long"); })
{
    m_seat.signedIn.connect([this](const std::string& name) {
        // After a logout the seat signals an empty name, so the sink is then told of an empty
        // operator and role.
        m_sink.operatorChanged(name, m_seat.operatorRole());
    });
    m_seat.refused.connect([this](const std::string& text) { m_sink.error(text); });
    m_seat.held.connect([this](int row, const std::string& by) { m_sink.held(row, by); });
    m_seat.cardReceived.connect([this](const QJsonObject& reply) {
        // A card reply carries the object and its card side by side, and the sink gets them as
        // separate arguments.
        m_sink.card(reply.value(QStringLiteral("object")).toString().toStdString(),
                    reply.value(QStringLiteral("card")).toObject());
    });
    m_seat.stepDone.connect([this](int row, int step, const std::string& text) { m_sink.planStep(row, step, text); });
}

void SeatConsole::handleLine(std::string_view line)
{
    const HeadlessCommand command = parseHeadlessCommand(line);
    // The seat throws invalid_argument when a request cannot be published or a row waits for no
    // acknowledgement, and either becomes an error line instead of ending the console.
    try {
        if (const auto* login = std::get_if<LoginCommand>(&command)) {
            m_seat.login(login->name, login->password);
        } else if (std::holds_alternative<LogoutCommand>(command)) {
            m_seat.logout();
        } else if (const auto* card = std::get_if<CardCommand>(&command)) {
            m_seat.askCard(card->object);
        } else if (const auto* step = std::get_if<StepCommand>(&command)) {
            m_seat.tickStep(step->row, step->step);
        } else if (const auto* take = std::get_if<TakeCommand>(&command)) {
            m_seat.take(take->row, take->release);
        } else if (const auto* ack = std::get_if<AckCommand>(&command)) {
            m_seat.acknowledge(ack->row, ack->disposition, ack->comment);
        } else if (std::holds_alternative<QuitCommand>(command)) {
            Q_EMIT quitRequested();
        } else if (const auto* error = std::get_if<CommandError>(&command)) {
            m_sink.error(error->text);
        } else if (!std::holds_alternative<BlankLine>(command)) {
            // Any other command kind gets this list as its answer, while a blank line is passed
            // over in silence.
            m_sink.error("a seat takes login, logout, take, release, ack, card, step and quit");
        }
    } catch (const std::invalid_argument& error) {
        m_sink.error(error.what());
    }
}

} // namespace dravnik::app
