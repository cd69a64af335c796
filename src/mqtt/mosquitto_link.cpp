#include "mqtt/mosquitto_link.h"

#include <QMetaObject>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace dravnik::mqtt {
namespace {

using namespace std::chrono_literals;

constexpr int kKeepAliveSeconds = 30;
// Messages on their way to the broker at once; more wait in the library.
constexpr int kSendMaximum = 256;
constexpr int kLoopMilliseconds = 100; // how soon a stop is noticed
constexpr std::chrono::milliseconds kFirstRetry = 250ms;
constexpr std::chrono::milliseconds kLongestRetry = 5s;
// A broker that refused the password is not asked again every few seconds.
constexpr std::chrono::milliseconds kRefusedRetry = 30s;
constexpr auto kFarewellTime = 1s;
constexpr auto kExitWait = 2s;

std::string failure(int rc, int savedErrno)
{
    if (rc == MOSQ_ERR_ERRNO) {
        return std::error_code(savedErrno, std::generic_category()).message();
    }
    return mosquitto_strerror(rc);
}

} // namespace

// What the owner and its network thread share. The thread keeps it alive
// until it ends; the owner lets go of it when it stops the link.
struct MosquittoLink::Session {
    Session(LinkOptions linkOptions, MosquittoLink* linkOwner, unsigned sessionGeneration)
        : options(std::move(linkOptions)), owner(linkOwner), generation(sessionGeneration)
    {
    }

    const LinkOptions options;

    // Confirmations that gather while the owner's thread is busy go over to
    // it together, in one hop: a broker answers each message, and a hop for
    // each would cost the desk more than the publishing itself.
    struct Confirmations {
        explicit Confirmations(unsigned connectionNumber) : connection(connectionNumber) {}
        const unsigned connection;
        std::mutex mutex; // guards ids and taken
        std::vector<int> ids;
        bool taken = false; // handed over: later ones start another batch
    };

    std::mutex mutex; // guards owner, stopping, farewell and gathering
    std::condition_variable wake;
    MosquittoLink* owner; // null once stopped: nothing more is reported
    bool stopping = false;
    std::optional<MqttMessage> farewell;
    // The batch still taking confirmations. Any other report closes it, so
    // that what the broker says reaches the owner in the order it was said.
    std::shared_ptr<Confirmations> gathering;
    const unsigned generation;

    // Guards the current connection's handle, on which the owner's thread
    // publishes, against its end on the network thread.
    std::mutex handleMutex;
    mosquitto* handle = nullptr;
    unsigned connection = 0;

    struct Outcome {
        bool wasUp = false;
        bool refused = false;
        std::string detail;
    };

    // What one connection's callbacks know.
    struct Connection {
        Session* session;
        unsigned number;
        bool up = false;
        int refusal = 0; // the broker's CONNACK code when it said no
    };

    void run();
    Outcome connectOnce(unsigned number);
    void sayFarewell(mosquitto* handle);
    bool stopRequested();
    void waitBeforeRetry(std::chrono::milliseconds delay);
    void report(std::function<void(MosquittoLink&)> what);
    void reportConfirmation(unsigned connection, int id);
    void post(std::function<void(MosquittoLink&)> what); // with mutex held

    static void onConnect(mosquitto* handle, void* context, int code);
    static void onPublish(mosquitto* handle, void* context, int id);
    static void onMessage(mosquitto* handle, void* context, const mosquitto_message* message);
};

bool MosquittoLink::Session::stopRequested()
{
    const std::lock_guard lock(mutex);
    return stopping;
}

void MosquittoLink::Session::waitBeforeRetry(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex);
    wake.wait_for(lock, delay, [this] { return stopping; });
}

void MosquittoLink::Session::report(std::function<void(MosquittoLink&)> what)
{
    const std::lock_guard lock(mutex);
    gathering.reset();
    post(std::move(what));
}

void MosquittoLink::Session::reportConfirmation(unsigned connection, int id)
{
    const std::lock_guard lock(mutex);
    if (gathering && gathering->connection == connection) {
        const std::lock_guard batchLock(gathering->mutex);
        if (!gathering->taken) {
            gathering->ids.push_back(id);
            return;
        }
    }
    gathering = std::make_shared<Confirmations>(connection);
    gathering->ids.push_back(id);
    post([batch = gathering](MosquittoLink& link) {
        std::vector<int> ids;
        {
            const std::lock_guard batchLock(batch->mutex);
            batch->taken = true;
            ids.swap(batch->ids);
        }
        for (const int confirmed : ids) {
            link.reportConfirmed(batch->connection, confirmed);
        }
    });
}

void MosquittoLink::Session::post(std::function<void(MosquittoLink&)> what)
{
    if (owner == nullptr) {
        return;
    }
    // Queued to the owner's thread; Qt drops it should the owner go first,
    // and the owner drops it should it belong to an earlier session.
    QMetaObject::invokeMethod(
        owner,
        [link = owner, generation = generation, what = std::move(what)] {
            if (link->m_generation == generation) {
                what(*link);
            }
        },
        Qt::QueuedConnection);
}

void MosquittoLink::Session::run()
{
    std::chrono::milliseconds retry = kFirstRetry;
    for (unsigned number = 1; !stopRequested(); ++number) {
        report([number](MosquittoLink& link) { link.reportState(number, LinkState::Connecting, {}); });
        const Outcome outcome = connectOnce(number);
        if (stopRequested()) {
            break;
        }
        if (outcome.wasUp) {
            retry = kFirstRetry;
        }
        const LinkState state = outcome.refused ? LinkState::Refused : LinkState::Lost;
        report([number, state, detail = outcome.detail](MosquittoLink& link) {
            link.reportState(number, state, detail);
        });
        waitBeforeRetry(outcome.refused ? kRefusedRetry : retry);
        retry = std::min(retry * 2, kLongestRetry);
    }
}

MosquittoLink::Session::Outcome MosquittoLink::Session::connectOnce(unsigned number)
{
    Connection connection{this, number};
    mosquitto* handle = mosquitto_new(options.clientId.empty() ? nullptr : options.clientId.c_str(),
                                      options.cleanSession, &connection);
    if (handle == nullptr) {
        return {.detail = failure(MOSQ_ERR_ERRNO, errno)};
    }
    mosquitto_threaded_set(handle, true);
    mosquitto_int_option(handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_int_option(handle, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_int_option(handle, MOSQ_OPT_SEND_MAXIMUM, kSendMaximum);
    mosquitto_connect_callback_set(handle, &Session::onConnect);
    mosquitto_publish_callback_set(handle, &Session::onPublish);
    mosquitto_message_callback_set(handle, &Session::onMessage);
    const BrokerSettings& broker = options.broker;
    if (!broker.user.empty()) {
        mosquitto_username_pw_set(handle, broker.user.c_str(), broker.password.c_str());
    }
    if (options.will) {
        const MqttMessage& will = *options.will;
        mosquitto_will_set(handle, will.topic.c_str(), static_cast<int>(will.payload.size()), will.payload.data(), 1,
                           will.retain);
    }
    if (broker.tls) {
        // The machine's trusted authorities, and the host name checked against the certificate.
        mosquitto_int_option(handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }

    Outcome outcome;
    // Name lookup, TCP and TLS may take their time here, on this thread only.
    int rc = mosquitto_connect(handle, broker.host.c_str(), broker.port, kKeepAliveSeconds);
    int savedErrno = errno;
    if (rc == MOSQ_ERR_SUCCESS) {
        {
            const std::lock_guard lock(handleMutex);
            this->handle = handle;
            this->connection = number;
        }
        while (rc == MOSQ_ERR_SUCCESS && !stopRequested()) {
            rc = mosquitto_loop(handle, kLoopMilliseconds, 1);
            savedErrno = errno;
        }
        {
            const std::lock_guard lock(handleMutex);
            this->handle = nullptr; // the owner's thread can no longer reach it
        }
        if (stopRequested() && connection.up) {
            sayFarewell(handle);
        }
    }
    outcome.wasUp = connection.up;
    outcome.refused = connection.refusal != 0;
    outcome.detail = outcome.refused ? mosquitto_connack_string(connection.refusal) : failure(rc, savedErrno);
    mosquitto_destroy(handle);
    return outcome;
}

void MosquittoLink::Session::sayFarewell(mosquitto* handle)
{
    std::optional<MqttMessage> last;
    {
        const std::lock_guard lock(mutex);
        last = std::move(farewell);
    }
    if (last) {
        mosquitto_publish(handle, nullptr, last->topic.c_str(), static_cast<int>(last->payload.size()),
                          last->payload.data(), 1, last->retain);
    }
    // A clean end: the broker keeps the will to itself.
    mosquitto_disconnect(handle);
    const auto deadline = std::chrono::steady_clock::now() + kFarewellTime;
    while (std::chrono::steady_clock::now() < deadline && mosquitto_loop(handle, 50, 1) == MOSQ_ERR_SUCCESS) {
    }
}

void MosquittoLink::Session::onConnect(mosquitto* handle, void* context, int code)
{
    auto* connection = static_cast<Connection*>(context);
    if (code != 0) {
        connection->refusal = code; // the loop ends with the refusal
        return;
    }
    connection->up = true;
    const LinkOptions& options = connection->session->options;
    if (options.birth) {
        const MqttMessage& birth = *options.birth;
        mosquitto_publish(handle, nullptr, birth.topic.c_str(), static_cast<int>(birth.payload.size()),
                          birth.payload.data(), 1, birth.retain);
    }
    for (const std::string& topic : options.subscriptions) {
        mosquitto_subscribe(handle, nullptr, topic.c_str(), 1);
    }
    const unsigned number = connection->number;
    connection->session->report(
        [number](MosquittoLink& link) { link.reportState(number, LinkState::Connected, {}); });
}

void MosquittoLink::Session::onPublish(mosquitto*, void* context, int id)
{
    auto* connection = static_cast<Connection*>(context);
    connection->session->reportConfirmation(connection->number, id);
}

void MosquittoLink::Session::onMessage(mosquitto*, void* context, const mosquitto_message* message)
{
    auto* connection = static_cast<Connection*>(context);
    const unsigned number = connection->number;
    MqttMessage received{message->topic,
                         std::string(static_cast<const char*>(message->payload),
                                     static_cast<std::size_t>(std::max(message->payloadlen, 0))),
                         message->retain};
    connection->session->report(
        [number, received = std::move(received)](MosquittoLink& link) { link.reportMessage(number, received); });
}

// A link's network threads still running, so that the program can let them
// finish before it ends; shared with the threads, which may outlive the link.
struct MosquittoLink::LiveThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

MosquittoLink::MosquittoLink(QObject* parent) : QObject(parent), m_threads(std::make_shared<LiveThreads>()) {}

MosquittoLink::~MosquittoLink()
{
    stop(std::nullopt);
    std::unique_lock lock(m_threads->mutex);
    m_threads->ended.wait_for(lock, kExitWait, [this] { return m_threads->count == 0; });
}

void MosquittoLink::start(const LinkOptions& options)
{
    stop(std::nullopt);
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });

    auto session = std::make_shared<Session>(options, this, ++m_generation);
    m_session = session;
    {
        const std::lock_guard lock(m_threads->mutex);
        ++m_threads->count;
    }
    std::thread([session = std::move(session), threads = m_threads]() mutable {
        session->run();
        session.reset();
        const std::lock_guard lock(threads->mutex);
        --threads->count;
        threads->ended.notify_all();
    }).detach();
}

void MosquittoLink::stop(std::optional<MqttMessage> farewell)
{
    if (!m_session) {
        return;
    }
    {
        const std::lock_guard lock(m_session->mutex);
        m_session->owner = nullptr;
        m_session->stopping = true;
        m_session->farewell = std::move(farewell);
    }
    m_session->wake.notify_all();
    m_session.reset();
    m_connection = 0;
}

std::optional<int> MosquittoLink::publish(const MqttMessage& message)
{
    if (!m_session || m_connection == 0) {
        return std::nullopt;
    }
    const std::lock_guard lock(m_session->handleMutex);
    if (m_session->handle == nullptr || m_session->connection != m_connection) {
        return std::nullopt;
    }
    int id = 0;
    const int rc = mosquitto_publish(m_session->handle, &id, message.topic.c_str(),
                                     static_cast<int>(message.payload.size()), message.payload.data(), 1,
                                     message.retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        return std::nullopt;
    }
    return id;
}

void MosquittoLink::reportState(unsigned connection, LinkState state, const std::string& detail)
{
    m_connection = state == LinkState::Connected ? connection : 0;
    stateChanged(state, detail);
}

void MosquittoLink::reportConfirmed(unsigned connection, int id)
{
    if (connection == m_connection) {
        confirmed(id);
    }
}

void MosquittoLink::reportMessage(unsigned connection, const MqttMessage& message)
{
    if (connection == m_connection) {
        received(message);
    }
}

} // namespace dravnik::mqtt
