#pragma once

#include "mqtt/mqtt_link.h"

#include <QObject>

#include <memory>

namespace dravnik::mqtt {

// The MQTT link on libmosquitto. Each link runs its connection on a network
// thread of its own (connecting, name lookups, TLS, keep-alive and
// reconnecting all happen there), so a slow or dead broker never blocks the
// event loop; what the broker says reaches the signals on the thread that
// owns this object, in order. Stopping never waits for the network thread:
// it says goodbye and ends by itself.
class MosquittoLink final : public QObject, public MqttLink {
    Q_OBJECT
public:
    explicit MosquittoLink(QObject* parent = nullptr);
    // Stops; waits briefly for the network threads so that the program does
    // not end under them.
    ~MosquittoLink() override;

    void start(const LinkOptions& options) override;
    void stop(std::optional<MqttMessage> farewell) override;
    std::optional<int> publish(const MqttMessage& message) override;

private:
    struct Session;
    struct LiveThreads;

    // Called on this object's thread with what the network thread reported.
    void reportState(unsigned connection, LinkState state, const std::string& detail);
    void reportConfirmed(unsigned connection, int id);
    void reportMessage(unsigned connection, const MqttMessage& message);

    std::shared_ptr<LiveThreads> m_threads;
    std::shared_ptr<Session> m_session;
    unsigned m_generation = 0; // of the current session; reports of earlier ones are dropped
    unsigned m_connection = 0; // the connection known to be up; 0: none
};

} // namespace dravnik::mqtt
