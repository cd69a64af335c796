#include "app/window/card_panel.h"

#include "app/desk.h"
#include "app/qt_defer.h"
#include "app/window/card_edit_dialog.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dravnik::app {
namespace {

constexpr int kPanelWidth = 300;
constexpr int kLastEvents = 5;
constexpr int kRefreshMilliseconds = 250;

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QLabel* wrapped(const QString& content, const char* name = nullptr)
{
    auto* label = new QLabel(content);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (name != nullptr) {
        label->setObjectName(QString::fromUtf8(name));
    }
    return label;
}

QLabel* heading(const QString& content)
{
    auto* label = new QLabel(content);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

CardPanel::CardPanel(Desk& desk, Act act, QWidget* parent)
    : QFrame(parent), m_desk(desk), m_act(std::move(act)), m_title(new QLabel), m_content(new QVBoxLayout),
      m_acknowledge(new QPushButton(QStringLiteral("Підтвердити…"))),
      m_refreshSoon(deferOn(*this), kRefreshMilliseconds, [this] {
          if (isVisible()) {
              showRow(row());
          }
      })
{
    setObjectName(QStringLiteral("cardPanel"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(kPanelWidth);

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    auto* close = new QToolButton;
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Сховати картку (тривога й далі чекає)"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { showRow(0); });
    auto* edit = new QToolButton;
    edit->setObjectName(QStringLiteral("cardEdit"));
    edit->setText(QStringLiteral("✎"));
    edit->setToolTip(QStringLiteral("Редагувати картку об'єкта"));
    edit->setAutoRaise(true);
    connect(edit, &QToolButton::clicked, this, [this] {
        CardEditDialog dialog(m_desk, m_account, window());
        if (dialog.exec() == QDialog::Accepted) {
            showRow(row());
        }
    });
    auto* top = new QHBoxLayout;
    top->addWidget(m_title, 1);
    top->addWidget(edit, 0, Qt::AlignTop);
    top->addWidget(close, 0, Qt::AlignTop);

    auto* inner = new QWidget;
    m_content->setContentsMargins(0, 0, 0, 0);
    inner->setLayout(m_content);
    auto* scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_acknowledge->setObjectName(QStringLiteral("cardAcknowledge"));
    m_acknowledge->setToolTip(QStringLiteral("Підтвердити цю тривогу: що зроблено й коментар"));
    connect(m_acknowledge, &QPushButton::clicked, this, [this] {
        const int shown = row();
        m_act([this, shown] { m_desk.acknowledgeRow(shown); });
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_acknowledge);
    hide();
}

int CardPanel::row() const
{
    if (m_awaitingId == 0) {
        return 0;
    }
    const core::EventTable& table = m_desk.table();
    for (int row = 1; row < table.rowCount(); ++row) {
        if (table.awaiting(row) == m_awaitingId) {
            return row;
        }
    }
    return 0;
}

int CardPanel::newestWaitingRow() const
{
    const core::EventTable& table = m_desk.table();
    for (int row = table.rowCount() - 1; row >= 1; --row) {
        if (table.awaiting(row) != 0) {
            return row;
        }
    }
    return 0;
}

void CardPanel::showRow(int row)
{
    const bool waits = row > 0 && m_desk.planOf(row).has_value();
    m_awaitingId = waits ? m_desk.table().awaiting(row) : 0;
    if (!waits) {
        hide();
        return;
    }
    fill(row);
    show();
}

void CardPanel::alarmStarted()
{
    if (row() == 0) {
        showRow(newestWaitingRow());
    }
}

void CardPanel::acknowledged()
{
    if (isVisible() && row() == 0) {
        showRow(newestWaitingRow());
    }
}

void CardPanel::rowAdded(int added)
{
    if (isVisible() && added > 0 && added < m_desk.table().rowCount() && m_desk.table().cell(added, 2) == m_account) {
        m_refreshSoon.ask();
    }
}

void CardPanel::clearContent()
{
    while (QLayoutItem* item = m_content->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void CardPanel::fill(int row)
{
    clearContent();
    const core::AlarmPlan plan = *m_desk.planOf(row);
    m_account = plan.account;
    const core::ObjectCard* card = plan.card;
    const core::EventTable& table = m_desk.table();
    m_title->setText(card != nullptr && !card->name.empty()
                         ? QStringLiteral("%1 — %2").arg(text(plan.account), text(card->name))
                         : QStringLiteral("Об'єкт %1").arg(text(plan.account)));
    const std::string& address = card != nullptr && !card->address.empty() ? card->address : table.cell(row, 6);
    if (!address.empty()) {
        m_content->addWidget(wrapped(text(address), "cardAddress"));
    }
    m_content->addWidget(wrapped(QStringLiteral("%1  %2").arg(text(table.cell(row, 0)), text(table.cell(row, 3))),
                                 "cardEvent"));
    if (card == nullptr) {
        m_content->addWidget(wrapped(QStringLiteral("Картки немає. Створіть Cards/%1.ini (див. посібник) або "
                                                    "скористайтеся «dravnik cards make».")
                                         .arg(text(plan.account)),
                                     "cardMissing"));
    }

    if (plan.kind) {
        m_content->addWidget(heading(QStringLiteral("План: %1").arg(text(std::string(core::planKindText(*plan.kind))))));
        if (plan.steps.empty()) {
            m_content->addWidget(wrapped(QStringLiteral("Для цієї події план у картці не описано.")));
        }
        const std::vector<int> done = m_desk.planStepsDone(row);
        for (std::size_t i = 0; i < plan.steps.size(); ++i) {
            const int step = static_cast<int>(i) + 1;
            // The box and its text side by side: a step's text wraps, a box's own text cannot.
            auto* box = new QCheckBox;
            box->setObjectName(QStringLiteral("cardStep%1").arg(step));
            auto* label = wrapped(QStringLiteral("%1. %2").arg(step).arg(text(plan.steps[i])));
            label->setObjectName(QStringLiteral("cardStepText%1").arg(step));
            auto* line = new QWidget;
            auto* lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 0, 0, 0);
            lineLayout->addWidget(box, 0, Qt::AlignTop);
            lineLayout->addWidget(label, 1);
            const bool ticked = std::find(done.begin(), done.end(), step) != done.end();
            box->setChecked(ticked);
            box->setEnabled(!ticked);
            connect(box, &QCheckBox::toggled, this, [this, box, step](bool checked) {
                if (!checked) {
                    return;
                }
                const int shown = this->row();
                bool recorded = false;
                m_act([this, shown, step, &recorded] {
                    m_desk.tickPlanStep(shown, step);
                    recorded = true;
                });
                // A step is on record once ticked; one refused stays open.
                const QSignalBlocker quiet(box);
                box->setChecked(recorded);
                box->setEnabled(!recorded);
            });
            m_content->addWidget(line);
        }
    }

    if (card != nullptr && !card->contacts.empty()) {
        m_content->addWidget(heading(QStringLiteral("Кому дзвонити")));
        for (std::size_t i = 0; i < card->contacts.size(); ++i) {
            const core::CardContact& contact = card->contacts[i];
            QString line = QStringLiteral("%1. %2").arg(i + 1).arg(text(contact.name));
            if (!contact.who.empty()) {
                line += QStringLiteral(" (%1)").arg(text(contact.who));
            }
            for (const std::string& phone : contact.phones) {
                line += QStringLiteral("\n    %1").arg(text(phone));
            }
            if (!contact.codeWord.empty()) {
                line += QStringLiteral("\n    кодове слово: %1").arg(text(contact.codeWord));
            }
            m_content->addWidget(wrapped(line, "cardContact"));
        }
    }
    if (card != nullptr && !card->notes.empty()) {
        m_content->addWidget(heading(QStringLiteral("Примітки")));
        for (const std::string& note : card->notes) {
            m_content->addWidget(wrapped(text(note)));
        }
    }

    QStringList last;
    for (int other = table.rowCount() - 1; other >= 1 && last.size() < kLastEvents; --other) {
        if (table.cell(other, 2) == plan.account) {
            last << QStringLiteral("%1  %2").arg(text(table.cell(other, 0)), text(table.cell(other, 3)));
        }
    }
    if (!last.isEmpty()) {
        m_content->addWidget(heading(QStringLiteral("Останні події об'єкта")));
        m_content->addWidget(wrapped(last.join(QLatin1Char('\n')), "cardLastEvents"));
    }
    m_content->addStretch(1);
}

} // namespace dravnik::app
