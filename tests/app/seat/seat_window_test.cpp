#include "app/seat/seat_queue_panel.h"
#include "app/seat/viewer_window.h"
#include "../window/named_widget.h"
#include "mqtt/fake_link.h"
#include "support/fakes.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace dravnik;

namespace {

const std::string kFire = "13.12.26 03:02:00 TCP: 3333->E110->01->001";
const std::string kBurglary = "13.12.26 03:01:00 TCP: 1111->E130->01->003";

// A seat of the desk "desk" in its window, on a broker link the test drives.
class SeatWindowTest : public ::testing::Test {
protected:
    void open(bool operatorSeat)
    {
        mqtt::BrokerSettings broker;
        broker.prefix = "desk";
        seat = std::make_unique<app::ViewerSeat>(sounds, link, broker, "seat-1", operatorSeat);
        window = std::make_unique<app::ViewerWindow>(*seat, dialogs);
        seat->start();
        link.become(mqtt::LinkState::Connected);
        event(1, kBurglary);
        event(2, kFire);
    }
    void event(int number, const std::string& line)
    {
        seat->received({"desk/events", R"({"line":")" + line + R"(","number":)" + std::to_string(number) + "}"});
    }
    // The desk's queue: each alarm's line and who holds it (empty: nobody).
    void queue(const std::vector<std::pair<std::string, std::string>>& alarms)
    {
        std::string payload = R"({"alarms":[)";
        for (const auto& [line, holder] : alarms) {
            payload += (payload.back() == '[' ? "" : ",") + std::string(R"({"line":")") + line +
                       R"(","object":"3333","event":"Пожежа","since":"2026-12-13T03:02:00","priority":1,"held_by":)" +
                       (holder.empty() ? std::string("null") : '"' + holder + '"') + R"(,"seat":"seat-2"})";
        }
        seat->received({"desk/queue", payload + "]}"});
    }
    // The last request of this action the seat sent the desk (back: so many before it).
    QJsonObject lastRequest(const char* action, int back = 0)
    {
        const auto sent = link.payloadsOn("desk/seats/seat-1/request");
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(*it)).object();
            if (request.value(QStringLiteral("action")).toString() == QLatin1String(action) && back-- == 0) {
                return request;
            }
        }
        return {};
    }
    // The desk's answer to that request: its fields after the id.
    void reply(const char* action, const std::string& fields, int back = 0)
    {
        const int id = lastRequest(action, back).value(QStringLiteral("id")).toInt();
        seat->received({"desk/seats/seat-1/reply", "{\"id\":" + std::to_string(id) + "," + fields + "}"});
    }
    template <typename W>
    W& widget(const char* name)
    {
        return dravnik::testing::namedWidget<W>(*window, name);
    }
    QString cell(int row, int column)
    {
        const QAbstractItemModel& model = *widget<QTableView>("seatQueueTable").model();
        return model.index(row, column).data().toString();
    }
    void select(int row)
    {
        QTableView& view = widget<QTableView>("seatQueueTable");
        view.setCurrentIndex(view.model()->index(row, 0));
    }

    dravnik::testing::RecordingSounds sounds;
    dravnik::testing::FakeLink link;
    dravnik::testing::FakeDialogs dialogs;
    std::unique_ptr<app::ViewerSeat> seat;
    std::unique_ptr<app::ViewerWindow> window;
};

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST_F(SeatWindowTest, TheOperatorSignsInTakesAndAcknowledgesFromTheQueueAndIsToldWhatTheDeskRefused)
{
    open(true);
    queue({{kFire, ""}, {kBurglary, "Олена"}});
    EXPECT_EQ(widget<QLabel>("seatQueueTitle").text(), text("Черга тривог: 2"));
    EXPECT_EQ(cell(0, 1), text("13.12.26 03:02:00"));
    EXPECT_EQ(cell(0, 3), text("Пожежа"));
    EXPECT_EQ(cell(1, 4), text("Олена"));
    select(0);
    EXPECT_FALSE(widget<QPushButton>("seatTake").isEnabled()) << "nobody is signed in yet";

    // Signing in asks the desk; the dialog closes once the desk says yes.
    window->queue().offerSignIn();
    auto& dialog = widget<QDialog>("SignInDialog");
    ASSERT_TRUE(dialog.isVisible());
    widget<QComboBox>("signInName").setEditText(text("Іван"));
    widget<QLineEdit>("signInPassword").setText(QStringLiteral("secret"));
    widget<QPushButton>("signInButton").click();
    EXPECT_EQ(lastRequest("login").value(QStringLiteral("name")).toString(), text("Іван"));
    EXPECT_TRUE(dialog.isVisible()) << "not before the desk answers";
    reply("login", R"("ok":true,"operator":"Іван","role":"operator","dispositions":["Хибна тривога","Виїзд групи"])");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(widget<QLabel>("seatOperator").text(), text("Оператор: Іван"));
    EXPECT_EQ(widget<QPushButton>("seatSignIn").text(), text("Вийти"));

    // Another seat got there first: the desk says who has it.
    ASSERT_TRUE(widget<QPushButton>("seatTake").isEnabled());
    widget<QPushButton>("seatTake").click();
    EXPECT_EQ(lastRequest("take").value(QStringLiteral("line")).toString().toStdString(), kFire);
    reply("take", R"("ok":false,"error":"Тривогу вже взяв Петро","held_by":"Петро")");
    EXPECT_EQ(widget<QLabel>("seatState").text(), text("Тривогу вже взяв Петро"));

    // A new queue keeps the operator's pick on its alarm, wherever it now stands.
    select(1);
    queue({{kBurglary, "Олена"}, {kFire, "Іван"}});
    EXPECT_EQ(widget<QTableView>("seatQueueTable").currentIndex().row(), 0);
    EXPECT_FALSE(widget<QPushButton>("seatTake").isEnabled()) << "Олена holds it";
    EXPECT_FALSE(widget<QPushButton>("seatRelease").isEnabled()) << "not ours to let go";
    select(1);
    EXPECT_TRUE(widget<QPushButton>("seatRelease").isEnabled());
    EXPECT_TRUE(widget<QTableView>("seatQueueTable").model()->index(1, 2).data(Qt::FontRole).value<QFont>().bold())
        << "our own alarm stands out";

    // Acknowledged with what was done, picked from the desk's own list.
    dialogs.ackAnswers.push_back(core::Dialogs::AckChoice{2, "група на місці"});
    widget<QPushButton>("seatAcknowledge").click();
    ASSERT_EQ(dialogs.acknowledgementsAsked.size(), 1U);
    EXPECT_EQ(dialogs.acknowledgementsAsked[0].dispositions,
              (std::vector<std::string>{"Хибна тривога", "Виїзд групи"}));
    const QJsonObject ack = lastRequest("ack");
    EXPECT_EQ(ack.value(QStringLiteral("line")).toString().toStdString(), kFire);
    EXPECT_EQ(ack.value(QStringLiteral("disposition")).toInt(), 2);
    EXPECT_EQ(ack.value(QStringLiteral("comment")).toString(), text("група на місці"));
    EXPECT_EQ(ack.value(QStringLiteral("operator")).toString(), text("Іван"));
    queue({{kBurglary, "Олена"}});
    EXPECT_EQ(widget<QLabel>("seatQueueTitle").text(), text("Черга тривог: 1"));
    EXPECT_EQ(widget<QTableView>("seatQueueTable").currentIndex().row(), -1) << "the acknowledged alarm is gone";
    EXPECT_FALSE(widget<QPushButton>("seatAcknowledge").isEnabled());

    // Signing out is asked of the desk too.
    widget<QPushButton>("seatSignIn").click();
    reply("logout", R"("ok":true)");
    EXPECT_EQ(widget<QLabel>("seatOperator").text(), text("Ніхто не ввійшов"));
    EXPECT_FALSE(widget<QPushButton>("seatAcknowledgeAll").isEnabled());
}

TEST_F(SeatWindowTest, ThePickedAlarmsCardComesFromTheDeskAndAStepIsTickedOnceTheDeskHasIt)
{
    open(true);
    queue({{kFire, ""}, {kBurglary, ""}});
    seat->login("Іван", "secret");
    reply("login", R"("ok":true,"operator":"Іван","role":"operator","dispositions":[])");
    select(1);
    select(0);
    ASSERT_EQ(lastRequest("card").value(QStringLiteral("line")).toString().toStdString(), kFire);
    const auto card = [&](const char* action, const std::string& line, const char* done, int back = 0) {
        reply(action, R"("ok":true,"line":")" + line + R"(","object":"3333","card":{"name":"Склад","address":"вул. Садова 1",)"
                      R"("contacts":[{"name":"Петро","who":"власник","phones":["+380501112233"],"codeWord":"Верба"}],)"
                      R"("notes":[]},"plan":{"kind":"Пожежа","steps":["Викликати 101","Подзвонити власникові"],)"
                      R"("done":)" + done + R"(,"event_name":"Склад"})", back);
    };
    card("card", kBurglary, "[]", 1); // the answer for the alarm picked first comes late
    EXPECT_EQ(window->findChild<QCheckBox*>(QStringLiteral("seatPlanStep1")), nullptr) << "not the alarm picked";
    card("card", kFire, "[]");
    EXPECT_EQ(widget<QLabel>("seatCardTitle").text(), text("Об'єкт 3333: Склад"));
    auto* first = &widget<QCheckBox>("seatPlanStep1");
    EXPECT_FALSE(first->isChecked());

    first->click();
    const QJsonObject step = lastRequest("step");
    EXPECT_EQ(step.value(QStringLiteral("line")).toString().toStdString(), kFire);
    EXPECT_EQ(step.value(QStringLiteral("step")).toInt(), 1);
    EXPECT_FALSE(first->isChecked()) << "not before the desk has it on record";
    card("step", kFire, "[1]");
    first = &widget<QCheckBox>("seatPlanStep1");
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>("seatPlanStep2").isChecked());
}

TEST_F(SeatWindowTest, AViewerShowsTheQueueAndWhoHoldsEachAlarmButCannotAct)
{
    open(false);
    queue({{kFire, "Іван"}});
    EXPECT_EQ(widget<QLabel>("seatQueueTitle").text(), text("Черга тривог: 1"));
    EXPECT_EQ(cell(0, 4), text("Іван"));
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("seatTake")), nullptr);
    EXPECT_EQ(window->findChild<QDialog*>(QStringLiteral("SignInDialog")), nullptr);
    queue({});
    EXPECT_EQ(widget<QLabel>("seatQueueTitle").text(), text("Черга тривог: порожня"));
}
