#include "app/seat/seat_card_view.h"

#include "core/cp1251.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

namespace dravnik::app {
namespace {

QLabel* wrapped(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString joined(const QJsonArray& texts, const QString& between)
{
    QStringList list;
    for (const QJsonValue text : texts) {
        list.append(text.toString());
    }
    return list.join(between);
}

} // namespace

SeatCardView::SeatCardView(ViewerSeat& seat, QWidget* parent)
    : QFrame(parent), m_seat(seat), m_title(new QLabel), m_content(new QVBoxLayout)
{
    setObjectName(QStringLiteral("SeatCard"));
    setFrameShape(QFrame::StyledPanel);
    setMinimumWidth(260);
    m_title->setObjectName(QStringLiteral("seatCardTitle"));
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addLayout(m_content);
    layout->addStretch();
    const QPointer<SeatCardView> self(this);
    m_seat.cardReceived.connect([self](const QJsonObject& reply) {
        if (self) {
            self->fill(reply);
        }
    });
    showAlarm({}, {});
}

void SeatCardView::clearContent()
{
    while (QLayoutItem* item = m_content->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void SeatCardView::showAlarm(const std::string& line, const std::string& object)
{
    if (line == m_line && !line.empty()) {
        return;
    }
    m_line = line;
    clearContent();
    if (line.empty()) {
        m_title->setText(QStringLiteral("Картка: оберіть тривогу в черзі"));
        return;
    }
    m_title->setText(QStringLiteral("Об'єкт %1").arg(QString::fromStdString(object)));
    try {
        m_seat.askCard(object, line);
    } catch (const std::invalid_argument& error) {
        m_content->addWidget(wrapped(QString::fromUtf8(error.what())));
    }
}

void SeatCardView::fill(const QJsonObject& reply)
{
    // A late answer for an alarm no longer picked is not shown.
    if (core::utf8ToCp1251(reply.value(QStringLiteral("line")).toString().toStdString()) != m_line) {
        return;
    }
    clearContent();
    const QJsonObject card = reply.value(QStringLiteral("card")).toObject();
    const QString object = reply.value(QStringLiteral("object")).toString();
    const QString name = card.value(QStringLiteral("name")).toString();
    m_title->setText(name.isEmpty() ? QStringLiteral("Об'єкт %1").arg(object)
                                    : QStringLiteral("Об'єкт %1: %2").arg(object, name));
    if (const QString address = card.value(QStringLiteral("address")).toString(); !address.isEmpty()) {
        m_content->addWidget(wrapped(address));
    }
    const QJsonObject plan = reply.value(QStringLiteral("plan")).toObject();
    const QJsonArray steps = plan.value(QStringLiteral("steps")).toArray();
    if (const QString zone = plan.value(QStringLiteral("event_name")).toString(); !zone.isEmpty()) {
        m_content->addWidget(wrapped(QStringLiteral("Зона: %1").arg(zone)));
    }
    if (!steps.isEmpty()) {
        m_content->addWidget(wrapped(QStringLiteral("План: %1").arg(plan.value(QStringLiteral("kind")).toString())));
        const QJsonArray done = plan.value(QStringLiteral("done")).toArray();
        for (int step = 1; step <= steps.size(); ++step) {
            auto* box = new QCheckBox(QStringLiteral("%1. %2").arg(step).arg(steps.at(step - 1).toString()));
            box->setObjectName(QStringLiteral("seatPlanStep%1").arg(step));
            const bool ticked = done.contains(step);
            box->setChecked(ticked);
            box->setEnabled(!ticked);
            // Ticked only once the desk has it on record: the card comes back with it.
            connect(box, &QCheckBox::clicked, this, [this, box, step] {
                box->setChecked(false);
                try {
                    m_seat.tickStep(m_line, step);
                } catch (const std::invalid_argument&) {
                    // No link to the broker: the box stays as it was, and the status bar says why.
                }
            });
            m_content->addWidget(box);
        }
    }
    QStringList contacts;
    int order = 0;
    for (const QJsonValue value : card.value(QStringLiteral("contacts")).toArray()) {
        const QJsonObject contact = value.toObject();
        QString line = QStringLiteral("%1. %2").arg(++order).arg(contact.value(QStringLiteral("name")).toString());
        if (const QString who = contact.value(QStringLiteral("who")).toString(); !who.isEmpty()) {
            line += QStringLiteral(" (%1)").arg(who);
        }
        line += QStringLiteral(": ") + joined(contact.value(QStringLiteral("phones")).toArray(), QStringLiteral(", "));
        if (const QString word = contact.value(QStringLiteral("codeWord")).toString(); !word.isEmpty()) {
            line += QStringLiteral("; кодове слово: %1").arg(word);
        }
        contacts.append(line);
    }
    if (!contacts.isEmpty()) {
        m_content->addWidget(wrapped(QStringLiteral("Контакти:\n") + contacts.join(QLatin1Char('\n'))));
    }
    if (const QJsonArray notes = card.value(QStringLiteral("notes")).toArray(); !notes.isEmpty()) {
        m_content->addWidget(wrapped(QStringLiteral("Примітки:\n") + joined(notes, QStringLiteral("\n"))));
    }
    if (card.isEmpty() && steps.isEmpty()) {
        m_content->addWidget(wrapped(QStringLiteral("Картки об'єкта немає")));
    }
}

} // namespace dravnik::app
