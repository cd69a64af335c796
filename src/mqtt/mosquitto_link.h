#pragma once

#include "mqtt/mqtt_link.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace dravnik::mqtt {

// The MQTT link on libmosquitto, driven by the event loop of the thread that
// owns it: the broker's socket is watched like any other, so publishing is
// one write on this thread and a confirmation is handed on where it is read,
// with no thread to wake and no hop back. Only connecting (name lookup, TCP,
// the start of TLS), which can take seconds, runs on a short-lived thread of
// its own, so a slow or dead broker never blocks the event loop. Stopping
// never waits for a connection attempt: it is let go and ends by itself; a
// farewell gets at most a second to be confirmed.
class MosquittoLink final : public QObject, public MqttLink {
    Q_OBJECT
public:
    explicit MosquittoLink(QObject* parent = nullptr);
    // Stops; waits briefly for a connection attempt so that the program does
    // not end under it.
    ~MosquittoLink() override;

    void start(const LinkOptions& options) override;
    void stop(std::optional<MqttMessage> farewell) override;
    std::optional<int> publish(const MqttMessage& message) override;

private:
    struct Connection;
    struct Attempt;
    struct LiveAttempts;

    void beginAttempt();
    void adopt(Attempt& attempt);
    // After every call into the library: hands on what its callbacks said,
    // then ends the connection if the library did.
    void afterCall(int rc, int savedErrno);
    void failed(LinkState state, const std::string& detail);
    void sayFarewell(Connection& connection, const std::optional<MqttMessage>& farewell);
    void holdUntilTurnEnds();
    void release();
    void watchWriting();

    LinkOptions m_options;
    bool m_running = false;
    bool m_holding = false; // the socket holds back what is published until the turn ends
    std::shared_ptr<Attempt> m_attempt; // under way; null when none
    std::shared_ptr<Connection> m_connection; // the broker's socket; null while there is none
    std::chrono::milliseconds m_retry;
    QTimer m_retryTimer;
    QTimer m_keepAliveTimer;
    QTimer m_releaseTimer;
    std::shared_ptr<LiveAttempts> m_liveAttempts;
};

} // namespace dravnik::mqtt
