#include "mqtt/event_message.h"
#include "mqtt/home_assistant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace dravnik;
using namespace dravnik::mqtt;

namespace {

// Kyiv's rules written out, so the test needs no time-zone database.
class KyivTime : public ::testing::Test {
protected:
    KyivTime()
    {
        const char* previous = std::getenv("TZ");
        m_previous = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("TZ", "EET-2EEST,M3.5.0/3,M10.5.0/4", 1);
        ::tzset();
    }
    ~KyivTime() override
    {
        if (m_previous) {
            ::setenv("TZ", m_previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> m_previous;
};

} // namespace

TEST_F(KyivTime, TimesCarryTheOffsetOfTheirDay)
{
    EXPECT_EQ(isoLocalTime({2026, 12, 12, 11, 2, 33}), "2026-12-12T11:02:33+02:00");
    EXPECT_EQ(isoLocalTime({2026, 7, 1, 0, 0, 0}), "2026-07-01T00:00:00+03:00");
    // Either side of the spring change, one second apart on the wall clock's terms.
    EXPECT_EQ(isoLocalTime({2026, 3, 29, 2, 59, 59}), "2026-03-29T02:59:59+02:00");
    EXPECT_EQ(isoLocalTime({2026, 3, 29, 4, 0, 0}), "2026-03-29T04:00:00+03:00");
    EXPECT_EQ(isoLocalTime({2026, 3, 29, 2, 59, 0}), "2026-03-29T02:59:00+02:00");
}

TEST_F(KyivTime, AJournalLineBecomesTheDocumentedObject)
{
    EXPECT_EQ(eventMessage("12.12.26 11:02:33 TCP: 1234->E130->01->003", 57, "Київ, вул. Хрещатик 22"),
              R"({"line":"12.12.26 11:02:33 TCP: 1234->E130->01->003","number":57,)"
              R"("time":"2026-12-12T11:02:33+02:00","port":"TCP","object":"1234","event":"E130",)"
              R"("text":"Тривога в зоні","category":1,"restore":false,"group":"01","zone":"003",)"
              R"("address":"Київ, вул. Хрещатик 22"})");

    // A restore, a qualifier digit as some senders write it, a supervision line.
    const auto restore = eventMessage("12.12.26 11:05:00 COM: 2001->3301->00->000", 58, "");
    ASSERT_TRUE(restore);
    EXPECT_NE(restore->find(R"("event":"R301","text":"Відновлення-)"), std::string::npos) << *restore;
    EXPECT_NE(restore->find(R"("category":3,"restore":true)"), std::string::npos) << *restore;
    const auto loss = eventMessage("12.12.26 11:06:00 TST: 4410->E350->00->000", 59, "");
    ASSERT_TRUE(loss);
    EXPECT_NE(loss->find(R"("port":"TST","object":"4410","event":"E350")"), std::string::npos) << *loss;

    // Windows-1251 bytes of a hand-edited line arrive as UTF-8.
    const auto odd = eventMessage("12.12.26 11:07:00 TCP: \xC0\xC1" "12->E130->01->003", 60, "");
    ASSERT_TRUE(odd);
    EXPECT_NE(odd->find(R"("object":"АБ12")"), std::string::npos) << *odd;

    // Links that came with the event (a verification photo).
    const auto linked = eventMessage("12.12.26 11:08:00 SIA: 1234->E130->02->001", 61, "",
                                     {"https://example.org/a.jpg", "https://example.org/\"b\".jpg"});
    ASSERT_TRUE(linked);
    EXPECT_TRUE(linked->ends_with(R"("address":"","links":["https://example.org/a.jpg","https://example.org/\"b\".jpg"]})"))
        << *linked;

    // The names the object's card gives: a zone's, and for an opening the user's.
    const auto named = eventMessage("12.12.26 11:09:00 TCP: 1234->E130->01->003", 62, "", {}, "Кухня, вікно");
    EXPECT_TRUE(named->ends_with(R"("address":"","zone_name":"Кухня, вікно"})")) << *named;
    const auto opened = eventMessage("12.12.26 11:10:00 TCP: 1234->E401->01->005", 63, "", {}, "Бухгалтер");
    EXPECT_TRUE(opened->ends_with(R"("address":"","user_name":"Бухгалтер"})")) << *opened;

    EXPECT_EQ(eventMessage("not a journal line", 1, ""), std::nullopt);
    EXPECT_EQ(eventMessage("12.12.26 11:02:33 TCP: 1234->E130->01->0033", 1, ""), std::nullopt);
}

TEST_F(KyivTime, AnAcknowledgementSaysWhoAndWhatWasDoneAndNullForWhatWasNotGiven)
{
    core::AckRecord record{{2026, 12, 12, 11, 3, 0},
                           "12.12.26 11:02:33 TCP: 1234->E130->01->003",
                           27,
                           "Іван Петренко",
                           2,
                           "сусіди \"підтвердили\""};
    EXPECT_EQ(ackMessage(record, "Хибна тривога"),
              R"({"acknowledged":"2026-12-12T11:03:00+02:00","line":"12.12.26 11:02:33 TCP: 1234->E130->01->003",)"
              R"("object":"1234","event":"E130","waited":27,"operator":"Іван Петренко","disposition":2,)"
              R"("dispositionText":"Хибна тривога","comment":"сусіди \"підтвердили\""})");

    // A desk without operators: the fields are there, and null.
    record.operatorName.clear();
    record.disposition = 0;
    record.comment.clear();
    EXPECT_TRUE(ackMessage(record, "").ends_with(
        R"("waited":27,"operator":null,"disposition":null,"dispositionText":null,"comment":null})"))
        << ackMessage(record, "");
}

TEST(ObjectState, HoldsTheLastEventAndTheSupervisionState)
{
    EXPECT_EQ(objectStateMessage("1234", "Склад", true, R"({"number":1})"),
              R"({"object":"1234","address":"Склад","supervision":"lost","last":{"number":1}})");
    EXPECT_EQ(objectStateMessage("1234", "", false, "{}"),
              R"({"object":"1234","address":"","supervision":"heard","last":{}})");
    EXPECT_EQ(objectStateMessage("1234", "", std::nullopt, "{}"), R"({"object":"1234","address":"","last":{}})");
}

TEST(HomeAssistant, AnnouncesAConnectivitySensorAndALastEventSensorPerObject)
{
    const std::vector<MqttMessage> messages = discoveryMessages("site/desk", "12/4");
    ASSERT_EQ(messages.size(), 2U);
    EXPECT_EQ(messages[0].topic, "homeassistant/binary_sensor/dravnik_site_2Fdesk/12_2F4_link/config");
    EXPECT_EQ(messages[1].topic, "homeassistant/sensor/dravnik_site_2Fdesk/12_2F4_event/config");
    for (const MqttMessage& message : messages) {
        EXPECT_TRUE(message.retain);
        EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).isObject()) << message.payload;
        EXPECT_NE(message.payload.find(R"("state_topic":"site/desk/objects/12%2F4")"), std::string::npos);
        EXPECT_NE(message.payload.find(R"("availability_topic":"site/desk/status")"), std::string::npos);
    }
    EXPECT_NE(messages[0].payload.find(R"("device_class":"connectivity")"), std::string::npos);
}

TEST(QueueMessage, ListsTheAlarmsToHandleNextAndCountsThemAll)
{
    std::vector<core::QueuedAlarm> queue;
    for (std::size_t i = 0; i <= kQueueListed; ++i) {
        queue.push_back({{{2026, 12, 13, 3, 0, 0}, "13.12.26 03:00:00 TCP: 1111->E130->01->" + std::to_string(i)}, 2, {}});
    }
    const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(queueMessage(queue))).object();
    EXPECT_EQ(message.value(QStringLiteral("count")).toInt(), static_cast<int>(kQueueListed) + 1);
    const QJsonArray listed = message.value(QStringLiteral("alarms")).toArray();
    ASSERT_EQ(listed.size(), static_cast<qsizetype>(kQueueListed));
    EXPECT_TRUE(listed.last().toObject().value(QStringLiteral("line")).toString().endsWith(
        QStringLiteral("->") + QString::number(kQueueListed - 1)));
}
