#include "mqtt/broker_settings.h"
#include "mqtt/topics.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dravnik::mqtt;

TEST(BrokerUrl, ReadsHostPortCredentialsPrefixAndTls)
{
    struct Case {
        const char* url;
        BrokerSettings expected;
    };
    const Case cases[] = {
        {"mqtt://desk:secret@127.0.0.1:1883/dravnik", {"127.0.0.1", 1883, "desk", "secret", "dravnik", false}},
        {"mqtt://broker.local", {"broker.local", 1883, "", "", "dravnik", false}},
        {"mqtts://broker.local/", {"broker.local", 8883, "", "", "dravnik", true}},
        {"mqtts://u@h:9000/site/desk2", {"h", 9000, "u", "", "site/desk2", true}},
        {"mqtt://a%40b:p%3Aw%40rd@[::1]:1884/x", {"::1", 1884, "a@b", "p:w@rd", "x", false}},
        {"mqtt://user:pa@ss@host/p", {"host", 1883, "user", "pa@ss", "p", false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseBrokerUrl(c.url), c.expected) << c.url;
    }
    EXPECT_EQ(describeBroker(parseBrokerUrl("mqtt://desk:secret@127.0.0.1:1883/dravnik")),
              "mqtt://desk@127.0.0.1:1883/dravnik");
    EXPECT_EQ(describeBroker(parseBrokerUrl("mqtts://[::1]/p")), "mqtts://[::1]:8883/p");
}

TEST(BrokerUrl, RefusesWhatIsNoBrokerAddressInTheOperatorsWords)
{
    for (const char* url : {"", "http://h/p", "mqtt://", "mqtt://:1883/p", "mqtt://h:/p", "mqtt://h:0/p",
                            "mqtt://h:65536/p", "mqtt://h:12a/p", "mqtt://h/a/#", "mqtt://h/+/x", "mqtt://h/p/",
                            "mqtt://[::1/p", "mqtt://[::1]x/p", "mqtt://u%4@h/p", "mqtt://u%zz@h/p"}) {
        try {
            parseBrokerUrl(url);
            ADD_FAILURE() << url;
        } catch (const std::invalid_argument& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("Н")) << url << ": " << error.what();
        }
    }
}

TEST(Topics, AnAccountIsAlwaysOneSafeTopicLevel)
{
    EXPECT_EQ(objectTopic("dravnik", "1234"), "dravnik/objects/1234");
    EXPECT_EQ(topicLevel("12/4"), "12%2F4");
    EXPECT_EQ(topicLevel("#+ \xC0"), "%23%2B%20%C0");
    EXPECT_EQ(topicLevel(std::string("a\0b", 3)), "a%00b");
    EXPECT_EQ(eventsTopic("site/desk2"), "site/desk2/events");
    EXPECT_EQ(statusTopic("dravnik"), "dravnik/status");
}

TEST(Topics, ASeatTopicNamesItsSeatAndOnlyASeatTopicDoes)
{
    const std::string level = topicLevel("seat 1/b");
    EXPECT_EQ(seatTopic("site/desk", level, kSeatRequest), "site/desk/seats/seat%201%2Fb/request");
    EXPECT_EQ(seatOfTopic("site/desk", seatTopic("site/desk", level, kSeatReply)),
              std::make_optional(std::pair<std::string, std::string>(level, "reply")));
    for (const char* topic : {"site/desk/seats/a/b/request", "site/desk/seats//request", "site/desk/seats/a",
                              "site/desk/queue", "site/deskX/seats/a/request", "other/seats/a/request"}) {
        EXPECT_FALSE(seatOfTopic("site/desk", topic)) << topic;
    }
}
