#include "mqtt/mosquitto_link.h"
#include "mqtt/broker_settings.h"

#include "support/event_loop_wait.h"
#include "support/mosquitto_broker.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace dravnik;
using mqtt::LinkState;
using mqtt::MqttMessage;
using dravnik::testing::waitFor;

namespace {

// One link with everything it reported.
struct Watched {
    Watched()
    {
        link.stateChanged.connect([this](LinkState state, const std::string&) { states.push_back(state); });
        link.confirmed.connect([this](int id) { confirmed.push_back(id); });
        link.received.connect([this](const MqttMessage& message) { received.push_back(message); });
    }
    bool is(LinkState state) const { return !states.empty() && states.back() == state; }

    mqtt::MosquittoLink link;
    std::vector<LinkState> states;
    std::vector<int> confirmed;
    std::vector<MqttMessage> received;
};

mqtt::LinkOptions options(const dravnik::testing::MosquittoBroker& broker, const std::string& id,
                          const std::string& credentials = {})
{
    mqtt::LinkOptions result{.broker = mqtt::parseBrokerUrl(broker.url(QString::fromStdString(credentials)).toStdString()),
                             .clientId = id};
    return result;
}

// A link that takes everything published under desk/, connected.
bool listenToTheDesk(Watched& listener, const dravnik::testing::MosquittoBroker& broker)
{
    mqtt::LinkOptions listening = options(broker, "listener");
    listening.subscriptions = {"desk/#"};
    listener.link.start(listening);
    return waitFor([&] { return listener.is(LinkState::Connected); });
}

// An authority (ca.pem) and the broker's certificate it signed for 127.0.0.1
// (broker.pem, broker.key), made by openssl in folder.
bool makeCertificates(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "names.ext") << "subjectAltName=IP:127.0.0.1\n";
    const auto openssl = [&](const std::vector<std::string>& arguments) {
        QStringList list;
        for (const std::string& argument : arguments) {
            list << QString::fromStdString(argument);
        }
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(folder.string()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("openssl"), list);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Test authority"}) &&
           openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    "broker.key", "-out", "broker.csr", "-subj", "/CN=127.0.0.1"}) &&
           openssl({"x509", "-req", "-in", "broker.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                    "broker.pem", "-days", "2", "-extfile", "names.ext"});
}

// The machine's trusted authorities, as OpenSSL looks them up, replaced for
// as long as this lives.
class TrustedAuthorities {
public:
    explicit TrustedAuthorities(const std::filesystem::path& file)
    {
        if (const char* previous = std::getenv("SSL_CERT_FILE")) {
            m_previous = previous;
        }
        ::setenv("SSL_CERT_FILE", file.c_str(), 1);
    }
    ~TrustedAuthorities()
    {
        if (m_previous) {
            ::setenv("SSL_CERT_FILE", m_previous->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
    }
    TrustedAuthorities(const TrustedAuthorities&) = delete;
    TrustedAuthorities& operator=(const TrustedAuthorities&) = delete;

private:
    std::optional<std::string> m_previous;
};

class MosquittoLinkTest : public ::testing::Test {
protected:
    dravnik::testing::TempDir dir;
};

} // namespace

TEST_F(MosquittoLinkTest, PublishesInOrderConfirmsEachAndSaysHelloAndGoodbye)
{
    dravnik::testing::MosquittoBroker broker(dir / "broker");
    ASSERT_TRUE(broker.start());
    Watched listener;
    ASSERT_TRUE(listenToTheDesk(listener, broker));

    Watched desk;
    mqtt::LinkOptions publishing = options(broker, "desk");
    publishing.birth = MqttMessage{"desk/status", "online", true};
    desk.link.start(publishing);
    EXPECT_EQ(desk.link.publish({"desk/events", "early", false}), std::nullopt); // not connected yet
    ASSERT_TRUE(waitFor([&] { return desk.is(LinkState::Connected); }));
    EXPECT_EQ(desk.states.front(), LinkState::Connecting);

    std::vector<int> ids;
    for (int i = 1; i <= 100; ++i) {
        const auto id = desk.link.publish({"desk/events", std::to_string(i), false});
        ASSERT_TRUE(id);
        ids.push_back(*id);
    }
    ASSERT_TRUE(waitFor([&] { return desk.confirmed.size() >= ids.size() + 1; })); // and "online"
    for (const int id : ids) {
        EXPECT_NE(std::find(desk.confirmed.begin(), desk.confirmed.end(), id), desk.confirmed.end()) << id;
    }
    ASSERT_TRUE(waitFor([&] { return listener.received.size() >= 101; }));
    EXPECT_EQ(listener.received.front(), (MqttMessage{"desk/status", "online", false}));
    for (int i = 1; i <= 100; ++i) {
        EXPECT_EQ(listener.received[static_cast<std::size_t>(i)].payload, std::to_string(i));
    }

    desk.link.stop(MqttMessage{"desk/status", "offline", true});
    ASSERT_TRUE(waitFor([&] { return listener.received.size() >= 102; }));
    EXPECT_EQ(listener.received.back(), (MqttMessage{"desk/status", "offline", false}));
    EXPECT_EQ(desk.link.publish({"desk/events", "late", false}), std::nullopt);
}

TEST_F(MosquittoLinkTest, AWrongPasswordIsRefusedAndTheRightOneAccepted)
{
    dravnik::testing::MosquittoBroker broker(dir / "broker", dravnik::testing::MosquittoBroker::Account{"desk", "s3cret"});
    ASSERT_TRUE(broker.start());
    Watched wrong;
    wrong.link.start(options(broker, "wrong", "desk:guess"));
    ASSERT_TRUE(waitFor([&] { return wrong.is(LinkState::Refused); }));
    EXPECT_EQ(std::count(wrong.states.begin(), wrong.states.end(), LinkState::Connected), 0);

    Watched right;
    right.link.start(options(broker, "right", "desk:s3cret"));
    ASSERT_TRUE(waitFor([&] { return right.is(LinkState::Connected); }));
}

TEST_F(MosquittoLinkTest, ABrokerThatGoesAwayIsMissedAndFoundAgain)
{
    dravnik::testing::MosquittoBroker broker(dir / "broker");
    Watched desk;
    desk.link.start(options(broker, "desk"));
    ASSERT_TRUE(waitFor([&] { return desk.is(LinkState::Lost); })); // nobody there yet
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(waitFor([&] { return desk.is(LinkState::Connected); }));

    broker.stop();
    ASSERT_TRUE(waitFor([&] { return desk.is(LinkState::Lost); }));
    EXPECT_EQ(desk.link.publish({"desk/events", "meanwhile", false}), std::nullopt);
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(waitFor([&] { return desk.is(LinkState::Connected); }));
    EXPECT_TRUE(desk.link.publish({"desk/events", "again", false}));
}

TEST_F(MosquittoLinkTest, AStoppedLinkLetsGoEvenOfABrokerThatNeverAnswers)
{
    // A listener that accepts connections and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    Watched desk;
    mqtt::LinkOptions silentBroker{.broker = {"127.0.0.1", silent.serverPort(), "", "", "dravnik", false},
                                   .clientId = "desk"};
    desk.link.start(silentBroker);
    ASSERT_TRUE(waitFor([&] { return silent.hasPendingConnections() || silent.waitForNewConnection(10); }));
    desk.link.stop(MqttMessage{"dravnik/status", "offline", true}); // returns without waiting for the thread
    EXPECT_EQ(desk.link.publish({"dravnik/events", "x", false}), std::nullopt);
}

TEST_F(MosquittoLinkTest, AHandlerMayStopTheLinkWhileItHandsOnAConfirmation)
{
    dravnik::testing::MosquittoBroker broker(dir / "broker");
    ASSERT_TRUE(broker.start());
    Watched listener;
    ASSERT_TRUE(listenToTheDesk(listener, broker));

    Watched desk;
    desk.link.start(options(broker, "desk"));
    ASSERT_TRUE(waitFor([&] { return desk.is(LinkState::Connected); }));
    // The first confirmation stops the link while the others of its read wait their turn.
    desk.link.confirmed.connect([&](int) { desk.link.stop(MqttMessage{"desk/status", "offline", true}); });
    for (int i = 1; i <= 50; ++i) {
        ASSERT_TRUE(desk.link.publish({"desk/events", std::to_string(i), false}));
    }
    ASSERT_TRUE(waitFor([&] { return !listener.received.empty() && listener.received.back().payload == "offline"; }));
    EXPECT_EQ(desk.confirmed.size(), 1u);
    // Everything published before the farewell reached the broker: the end was not a reset.
    ASSERT_EQ(listener.received.size(), 51u);
    EXPECT_EQ(listener.received[49].payload, "50");
    EXPECT_EQ(desk.link.publish({"desk/events", "late", false}), std::nullopt);
}

TEST_F(MosquittoLinkTest, ATlsBrokerIsReachedOnlyWhenItsCertificateIsTrusted)
{
    const std::filesystem::path certificates = dir / "certificates";
    ASSERT_TRUE(makeCertificates(certificates));
    dravnik::testing::MosquittoBroker broker(dir / "broker", std::nullopt,
                                             dravnik::testing::MosquittoBroker::Tls{certificates / "broker.pem",
                                                                                     certificates / "broker.key"});
    ASSERT_TRUE(broker.start());
    mqtt::LinkOptions secure = options(broker, "desk");
    secure.broker.tls = true;
    {
        const TrustedAuthorities nobody(certificates / "none.pem");
        Watched doubting;
        doubting.link.start(secure);
        ASSERT_TRUE(waitFor([&] { return doubting.is(LinkState::Lost); }));
        EXPECT_EQ(std::count(doubting.states.begin(), doubting.states.end(), LinkState::Connected), 0);
    } // the link waits for its attempt to end before the trust changes

    const TrustedAuthorities ours(certificates / "ca.pem");
    Watched desk;
    desk.link.start(secure);
    ASSERT_TRUE(waitFor([&] { return desk.is(LinkState::Connected); }));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(desk.link.publish({"desk/events", std::to_string(i), false}));
    }
    EXPECT_TRUE(waitFor([&] { return desk.confirmed.size() >= 3; }));
}
