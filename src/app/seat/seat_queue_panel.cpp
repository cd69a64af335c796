/*
 * Builds the queue table over SeatQueueModel. At an operator seat only, it adds a card view beside
 * the table, a sign-in button and action buttons below it. The panel remembers the picked alarm by
 * its journal line, not by its row, so a new queue reselects the alarm wherever it has moved; the
 * buttons and the card follow from that line and the operator's name. Every action goes through
 * ask, which clears the state line and shows why a request could not be sent. Refusals from the
 * desk arrive later through the seat's refused signal.
 */
#include "app/seat/seat_queue_panel.h"

#include "app/seat/seat_card_view.h"
#include "app/seat/seat_queue_model.h"
#include "app/window/sign_in_dialog.h"
#include "core/cp1251.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <stdexcept>

namespace dravnik::app {
namespace {

// Takes the whole std::string as UTF-8, with its explicit size.
QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The object name lets a caller find the button with findChild.
QPushButton* button(const QString& caption, const char* name)
{
    auto* made = new QPushButton(caption);
    made->setObjectName(QLatin1String(name));
    return made;
}

} // namespace

// The model is parented to the panel. The view and the title have no parent until they are added
// to a layout, which reparents them.
SeatQueuePanel::SeatQueuePanel(ViewerSeat& seat, core::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), m_seat(seat), m_dialogs(dialogs), m_model(new SeatQueueModel(seat, this)),
      m_view(new QTableView), m_title(new QLabel)
{
    setObjectName(QStringLiteral("SeatQueue"));
    m_view->setObjectName(QStringLiteral("seatQueueTable"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(SeatQueueModel::Priority, 80);
    m_view->setColumnWidth(SeatQueueModel::Since, 130);
    m_view->setColumnWidth(SeatQueueModel::Object, 80);
    m_view->setColumnWidth(SeatQueueModel::Event, 380);
    m_title->setObjectName(QStringLiteral("seatQueueTitle"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_title);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);

    // Qt calls slots in the order they were connected. The view connected to modelReset in
    // setModel, so it has already reset when queueChanged restores the pick.
    connect(m_model, &QAbstractItemModel::modelReset, this, &SeatQueuePanel::queueChanged);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const SeatAlarm* alarm = m_model->alarmAt(current.row());
                // An index with no alarm behind it, such as an invalid one, clears the pick.
                m_selectedLine = alarm ? alarm->line : std::string();
                enableButtons();
                showCard();
            });
    // At a viewer seat the operator controls stay null. Only the checks in showCard,
    // enableButtons, showState and offerSignIn keep that from mattering, and showOperator is
    // reached only from the operator path.
    if (!m_seat.operatorSeat()) {
        layout->addWidget(m_view);
    } else {
        // This must run first: it creates m_card, m_operator, m_signIn and the action buttons that
        // are placed below.
        buildOperatorControls();
        auto* split = new QSplitter(Qt::Horizontal);
        split->addWidget(m_view);
        split->addWidget(m_card);
        // A 3:2 stretch gives the queue three fifths of any extra width and the card two fifths.
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        split->setChildrenCollapsible(false);
        layout->addWidget(split);
        top->addWidget(m_operator);
        top->addWidget(m_signIn);
        auto* actions = new QHBoxLayout;
        for (QPushButton* action : {m_take, m_release, m_acknowledge, m_acknowledgeAll}) {
            actions->addWidget(action);
        }
        actions->addWidget(m_state, 1);
        layout->addLayout(actions);
    }
    // Called once by hand so the title, selection, buttons and card match the queue the seat
    // already holds.
    queueChanged();
}

void SeatQueuePanel::buildOperatorControls()
{
    m_operator = new QLabel;
    m_operator->setObjectName(QStringLiteral("seatOperator"));
    m_state = new QLabel;
    m_state->setObjectName(QStringLiteral("seatState"));
    m_state->setStyleSheet(QStringLiteral("color: #b00000"));
    m_state->setWordWrap(true);
    m_signIn = button(QString(), "seatSignIn");
    m_take = button(QStringLiteral("Взяти"), "seatTake");
    m_release = button(QStringLiteral("Відпустити"), "seatRelease");
    m_acknowledge = button(QStringLiteral("Підтвердити…"), "seatAcknowledge");
    m_acknowledgeAll = button(QStringLiteral("Підтвердити всі…"), "seatAcknowledgeAll");
    m_card = new SeatCardView(m_seat);
    // The dialog gets an empty list of names, the current operator's name and a sign-in call. That
    // call forwards the dialog's done to the seat, and a request that cannot be sent is reported
    // through done at once instead of being thrown out of the dialog.
    m_signInDialog = new SignInDialog(
        {[] { return std::vector<std::string>{}; }, [this] { return m_seat.operatorName(); },
         [this](const std::string& name, std::string password, std::function<void(const std::string&)> done) {
             try {
                 m_seat.login(name, password, std::move(done));
             } catch (const std::invalid_argument& error) {
                 done(error.what());
             }
         }},
        this);

    connect(m_signIn, &QPushButton::clicked, this, [this] {
        // One button does both jobs: signed out, it opens the dialog; signed in, it sends a logout
        // request.
        if (m_seat.operatorName().empty()) {
            offerSignIn();
        } else {
            ask([this] { m_seat.logout(); });
        }
    });
    connect(m_take, &QPushButton::clicked, this, [this] { takeSelected(false); });
    connect(m_release, &QPushButton::clicked, this, [this] { takeSelected(true); });
    connect(m_acknowledge, &QPushButton::clicked, this, &SeatQueuePanel::acknowledgeSelected);
    connect(m_acknowledgeAll, &QPushButton::clicked, this, &SeatQueuePanel::acknowledgeAll);

    const QPointer<SeatQueuePanel> self(this);
    // signedIn also fires after a logout with an empty name, so the label, the button and the card
    // are brought up to date in both directions, and the last refusal is cleared.
    m_seat.signedIn.connect([self](const std::string&) {
        if (self) {
            self->showState({});
            self->showOperator();
            self->showCard();
        }
    });
    m_seat.refused.connect([self](const std::string& error) {
        if (self) {
            self->showState(text(error));
        }
    });
    // Sets the label and button text before anyone signs in.
    showOperator();
}

void SeatQueuePanel::offerSignIn()
{
    // The dialog is null at a viewer seat, so there this does nothing.
    if (m_signInDialog != nullptr) {
        m_signInDialog->offer();
    }
}

void SeatQueuePanel::queueChanged()
{
    const int count = m_model->rowCount();
    m_title->setText(count == 0 ? QStringLiteral("Черга тривог: порожня") : QStringLiteral("Черга тривог: %1").arg(count));
    // The operator's pick stays on its alarm while others come and go.
    if (const std::optional<int> row = m_model->rowOf(m_selectedLine)) {
        m_view->selectionModel()->setCurrentIndex(m_model->index(*row, 0), QItemSelectionModel::ClearAndSelect |
                                                                                QItemSelectionModel::Rows);
    } else {
        // The picked alarm is no longer waiting, so the pick is dropped and later selectedAlarm
        // calls return null.
        m_selectedLine.clear();
    }
    enableButtons();
    showCard();
}

void SeatQueuePanel::showCard()
{
    if (m_card == nullptr) {
        return;
    }
    // No card is asked for while no one is signed in. showAlarm then gets empty strings, the same
    // as when nothing is picked.
    const SeatAlarm* alarm = m_seat.operatorName().empty() ? nullptr : selectedAlarm();
    m_card->showAlarm(alarm ? alarm->line : std::string(), alarm ? alarm->object : std::string());
}

void SeatQueuePanel::showOperator()
{
    const std::string& name = m_seat.operatorName();
    m_operator->setText(name.empty() ? QStringLiteral("Ніхто не ввійшов") : QStringLiteral("Оператор: %1").arg(text(name)));
    m_signIn->setText(name.empty() ? QStringLiteral("Увійти…") : QStringLiteral("Вийти"));
    enableButtons();
}

void SeatQueuePanel::showState(const QString& state)
{
    if (m_state != nullptr) {
        m_state->setText(state);
    }
}

void SeatQueuePanel::enableButtons()
{
    // All operator buttons are made together, so a null take button means a viewer seat.
    if (m_take == nullptr) {
        return;
    }
    const bool in = !m_seat.operatorName().empty();
    const SeatAlarm* alarm = selectedAlarm();
    // Take needs an alarm no one holds, and release needs one this operator holds. Acknowledge
    // accepts any picked alarm, whoever holds it. Acknowledge all needs at least one row.
    m_take->setEnabled(in && alarm != nullptr && alarm->heldBy.empty());
    m_release->setEnabled(in && alarm != nullptr && alarm->heldBy == m_seat.operatorName());
    m_acknowledge->setEnabled(in && alarm != nullptr);
    m_acknowledgeAll->setEnabled(in && m_model->rowCount() > 0);
}

void SeatQueuePanel::ask(const std::function<void()>& request)
{
    // Clearing first means a request that is sent does not leave an older refusal on screen.
    showState({});
    try {
        request();
    } catch (const std::invalid_argument& error) {
        // This is, for example, the seat's text for a request it could not publish.
        showState(QString::fromUtf8(error.what()));
    }
}

const SeatAlarm* SeatQueuePanel::selectedAlarm() const
{
    // The pick is looked up by line each time, so an alarm that has left the queue gives null even
    // though m_selectedLine still names it.
    const std::optional<int> row = m_model->rowOf(m_selectedLine);
    return row ? m_model->alarmAt(*row) : nullptr;
}

void SeatQueuePanel::takeSelected(bool release)
{
    if (const SeatAlarm* alarm = selectedAlarm()) {
        // The line is copied because alarm points into the seat's queue, which a new queue
        // replaces.
        const std::string line = alarm->line;
        ask([this, &line, release] { m_seat.takeAlarm(line, release); });
    }
}

void SeatQueuePanel::acknowledgeSelected()
{
    const SeatAlarm* alarm = selectedAlarm();
    if (alarm == nullptr) {
        return;
    }
    const std::string line = alarm->line;
    // The seat keeps journal lines in cp1251, so the line is converted to UTF-8 for the dialog.
    const auto choice = m_dialogs.chooseAcknowledgement(core::cp1251ToUtf8(line), m_seat.dispositions());
    if (choice) {
        // Capturing by reference is enough because ask calls the request before it returns.
        ask([this, &line, &choice] { m_seat.acknowledgeAlarm(line, choice->disposition, choice->comment); });
    }
}

void SeatQueuePanel::acknowledgeAll()
{
    // The count is of the rows listed. The desk's own count, shown in the status bar, can be
    // larger.
    const auto choice = m_dialogs.chooseAcknowledgement(
        "Усі тривоги, що чекають: " + std::to_string(m_model->rowCount()), m_seat.dispositions());
    if (choice) {
        // The request goes out with no line field, which is the form used for acknowledging all.
        ask([this, &choice] { m_seat.acknowledgeAlarm(std::nullopt, choice->disposition, choice->comment); });
    }
}

} // namespace dravnik::app
