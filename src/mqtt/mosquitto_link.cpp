#include "mqtt/mosquitto_link.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <mosquitto.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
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
// How often the library looks at the keep-alive: pings, and a broker that
// stopped answering them.
constexpr auto kKeepAliveCheck = 1s;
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

// One connection: the library's handle, the watchers of its socket, and what
// the library's callbacks said during the call under way. The callbacks only
// take note; the link hands it on once the library has returned, so that a
// handler may stop the link without pulling the handle from under the library.
struct MosquittoLink::Connection {
    struct Said {
        enum class Kind { Connected, Confirmed, Message } kind;
        int id = 0; // of the confirmed message
        MqttMessage message = {};
    };

    Connection(mosquitto* libraryHandle, LinkOptions linkOptions)
        : handle(libraryHandle), options(std::move(linkOptions))
    {
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection()
    {
        // The watchers may be the very ones whose signal is being handled.
        for (std::unique_ptr<QSocketNotifier>* watcher : {&reader, &writer}) {
            if (*watcher) {
                (*watcher)->setEnabled(false);
                watcher->release()->deleteLater();
            }
        }
        mosquitto_destroy(handle);
    }

    mosquitto* const handle;
    const LinkOptions options;
    std::unique_ptr<QSocketNotifier> reader;
    std::unique_ptr<QSocketNotifier> writer;
    bool up = false; // the broker accepted it
    int refusal = 0; // the broker's CONNACK code when it said no
    std::vector<Said> said;

    static void onConnect(mosquitto* handle, void* context, int code);
    static void onPublish(mosquitto* handle, void* context, int id);
    static void onMessage(mosquitto* handle, void* context, const mosquitto_message* message);
};

void MosquittoLink::Connection::onConnect(mosquitto* handle, void* context, int code)
{
    auto* connection = static_cast<Connection*>(context);
    if (code != 0) {
        connection->refusal = code; // the call that read it ends the connection
        return;
    }
    connection->up = true;
    const LinkOptions& options = connection->options;
    // Inside a callback the library only queues these; the link writes them
    // out as soon as the call returns.
    if (options.birth) {
        const MqttMessage& birth = *options.birth;
        mosquitto_publish(handle, nullptr, birth.topic.c_str(), static_cast<int>(birth.payload.size()),
                          birth.payload.data(), 1, birth.retain);
    }
    for (const std::string& topic : options.subscriptions) {
        mosquitto_subscribe(handle, nullptr, topic.c_str(), 1);
    }
    connection->said.push_back({Said::Kind::Connected});
}

void MosquittoLink::Connection::onPublish(mosquitto*, void* context, int id)
{
    static_cast<Connection*>(context)->said.push_back({Said::Kind::Confirmed, id});
}

void MosquittoLink::Connection::onMessage(mosquitto*, void* context, const mosquitto_message* message)
{
    static_cast<Connection*>(context)->said.push_back(
        {Said::Kind::Message, 0,
         MqttMessage{message->topic,
                     std::string(static_cast<const char*>(message->payload),
                                 static_cast<std::size_t>(std::max(message->payloadlen, 0))),
                     message->retain}});
}

// A connection attempt on its thread, and whom to hand its result to: nobody
// once the link stopped or started afresh.
struct MosquittoLink::Attempt {
    std::mutex mutex; // guards owner
    MosquittoLink* owner = nullptr;
    // The attempt's until the owner takes it on its own thread, where a
    // watched connection must end; one never taken was never watched and
    // ends with the attempt, wherever that is.
    std::unique_ptr<Connection> connection;
    int rc = MOSQ_ERR_SUCCESS;
    std::string detail; // what went wrong
};

// Connection attempts still running, so that the program can let them finish
// before it ends; shared with their threads, which may outlive the link.
struct MosquittoLink::LiveAttempts {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

MosquittoLink::MosquittoLink(QObject* parent)
    : QObject(parent), m_retry(kFirstRetry), m_liveAttempts(std::make_shared<LiveAttempts>())
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { beginAttempt(); });
    // Fires once the events of this turn are handled.
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(0);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] { release(); });
    m_keepAliveTimer.setInterval(kKeepAliveCheck);
    connect(&m_keepAliveTimer, &QTimer::timeout, this, [this] {
        if (m_connection) {
            const int rc = mosquitto_loop_misc(m_connection->handle);
            afterCall(rc, errno);
        }
    });
}

MosquittoLink::~MosquittoLink()
{
    stop(std::nullopt);
    std::unique_lock lock(m_liveAttempts->mutex);
    m_liveAttempts->ended.wait_for(lock, kExitWait, [this] { return m_liveAttempts->count == 0; });
}

void MosquittoLink::start(const LinkOptions& options)
{
    stop(std::nullopt);
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
    m_options = options;
    m_running = true;
    m_retry = kFirstRetry;
    m_retryTimer.start(0ms); // the first state change comes after start returns, as all others
}

void MosquittoLink::beginAttempt()
{
    stateChanged(LinkState::Connecting, {});
    if (!m_running) {
        return; // stopped by a handler
    }
    mosquitto* handle = mosquitto_new(m_options.clientId.empty() ? nullptr : m_options.clientId.c_str(),
                                      m_options.cleanSession, nullptr);
    if (handle == nullptr) {
        failed(LinkState::Lost, failure(MOSQ_ERR_ERRNO, errno));
        return;
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->owner = this;
    attempt->connection = std::make_unique<Connection>(handle, m_options);
    mosquitto_user_data_set(handle, attempt->connection.get());
    mosquitto_int_option(handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_int_option(handle, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_int_option(handle, MOSQ_OPT_SEND_MAXIMUM, kSendMaximum);
    mosquitto_connect_callback_set(handle, &Connection::onConnect);
    mosquitto_publish_callback_set(handle, &Connection::onPublish);
    mosquitto_message_callback_set(handle, &Connection::onMessage);
    const BrokerSettings& broker = m_options.broker;
    if (!broker.user.empty()) {
        mosquitto_username_pw_set(handle, broker.user.c_str(), broker.password.c_str());
    }
    if (m_options.will) {
        const MqttMessage& will = *m_options.will;
        mosquitto_will_set(handle, will.topic.c_str(), static_cast<int>(will.payload.size()), will.payload.data(), 1,
                           will.retain);
    }
    if (broker.tls) {
        // The machine's trusted authorities, and the host name checked against the certificate.
        mosquitto_int_option(handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }

    m_attempt = attempt;
    {
        const std::lock_guard lock(m_liveAttempts->mutex);
        ++m_liveAttempts->count;
    }
    std::thread([attempt = std::move(attempt), live = m_liveAttempts]() mutable {
        // Name lookup, TCP and the start of TLS may take their time here.
        const Connection& connection = *attempt->connection;
        const BrokerSettings& broker = connection.options.broker;
        const int rc = mosquitto_connect(connection.handle, broker.host.c_str(), broker.port, kKeepAliveSeconds);
        const int savedErrno = errno;
        {
            const std::lock_guard lock(attempt->mutex);
            attempt->rc = rc;
            attempt->detail = rc == MOSQ_ERR_SUCCESS ? std::string() : failure(rc, savedErrno);
            if (attempt->owner != nullptr) {
                QMetaObject::invokeMethod(
                    attempt->owner,
                    [owner = attempt->owner, attempt] {
                        if (owner->m_attempt == attempt) {
                            owner->adopt(*attempt);
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        attempt.reset();
        const std::lock_guard lock(live->mutex);
        --live->count;
        live->ended.notify_all();
    }).detach();
}

void MosquittoLink::adopt(Attempt& attempt)
{
    m_attempt.reset();
    if (attempt.rc != MOSQ_ERR_SUCCESS) {
        failed(LinkState::Lost, attempt.detail);
        return;
    }
    m_connection = std::move(attempt.connection);
    Connection* connection = m_connection.get();
    const int socket = mosquitto_socket(connection->handle);
    connection->reader = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(connection->reader.get(), &QSocketNotifier::activated, this, [this] {
        if (m_connection) {
            const int readRc = mosquitto_loop_read(m_connection->handle, 1);
            afterCall(readRc, errno);
        }
    });
    connection->writer = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(connection->writer.get(), &QSocketNotifier::activated, this, [this] {
        if (m_connection) {
            const int writeRc = mosquitto_loop_write(m_connection->handle, 1);
            afterCall(writeRc, errno);
        }
    });
    m_keepAliveTimer.start();
    watchWriting();
}

void MosquittoLink::afterCall(int rc, int savedErrno)
{
    // Kept here while handlers run: one of them may stop or restart the link.
    const std::shared_ptr<Connection> connection = m_connection;
    std::vector<Connection::Said> said;
    said.swap(connection->said);
    for (Connection::Said& what : said) {
        if (m_connection != connection) {
            return;
        }
        switch (what.kind) {
        case Connection::Said::Kind::Connected:
            m_retry = kFirstRetry;
            stateChanged(LinkState::Connected, {});
            break;
        case Connection::Said::Kind::Confirmed: confirmed(what.id); break;
        case Connection::Said::Kind::Message: received(what.message); break;
        }
    }
    if (m_connection != connection) {
        return;
    }
    if (connection->refusal != 0) {
        failed(LinkState::Refused, mosquitto_connack_string(connection->refusal));
    } else if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(connection->handle) < 0) {
        failed(LinkState::Lost, failure(rc, savedErrno));
    } else {
        watchWriting();
    }
}

void MosquittoLink::failed(LinkState state, const std::string& detail)
{
    m_connection.reset();
    m_keepAliveTimer.stop();
    m_retryTimer.start(state == LinkState::Refused ? kRefusedRetry : m_retry);
    m_retry = std::min(m_retry * 2, kLongestRetry);
    stateChanged(state, detail); // last: a handler may stop the link
}

void MosquittoLink::holdUntilTurnEnds()
{
    if (m_holding) {
        return;
    }
    // Messages published in one turn of the event loop leave in as few TCP
    // segments as they fit: a segment each would cost the desk (and the
    // broker) far more than the publishing itself.
    int on = 1;
    ::setsockopt(mosquitto_socket(m_connection->handle), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    m_holding = true;
    m_releaseTimer.start();
}

void MosquittoLink::release()
{
    m_holding = false;
    if (m_connection) {
        int off = 0;
        ::setsockopt(mosquitto_socket(m_connection->handle), IPPROTO_TCP, TCP_CORK, &off, sizeof off);
    }
}

void MosquittoLink::watchWriting()
{
    // Only while the library has something the socket did not take at once.
    m_connection->writer->setEnabled(mosquitto_want_write(m_connection->handle));
}

void MosquittoLink::stop(std::optional<MqttMessage> farewell)
{
    m_running = false;
    m_retryTimer.stop();
    m_keepAliveTimer.stop();
    if (m_attempt) {
        const std::lock_guard lock(m_attempt->mutex);
        m_attempt->owner = nullptr;
    }
    m_attempt.reset();
    const std::shared_ptr<Connection> connection = std::move(m_connection);
    if (!connection || !connection->up) {
        return;
    }
    sayFarewell(*connection, farewell);
}

void MosquittoLink::sayFarewell(Connection& connection, const std::optional<MqttMessage>& farewell)
{
    mosquitto* handle = connection.handle;
    int off = 0; // what this turn held back goes now
    ::setsockopt(mosquitto_socket(handle), IPPROTO_TCP, TCP_CORK, &off, sizeof off);
    const auto deadline = std::chrono::steady_clock::now() + kFarewellTime;
    // Waits for the given events on the socket until the deadline; false when it passed.
    const auto await = [&](short events) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd socket{mosquitto_socket(handle), events, 0};
        return socket.fd >= 0 && left > 0ms && ::poll(&socket, 1, static_cast<int>(left.count())) > 0;
    };
    int id = 0;
    if (farewell && mosquitto_publish(handle, &id, farewell->topic.c_str(), static_cast<int>(farewell->payload.size()),
                                      farewell->payload.data(), 1, farewell->retain) == MOSQ_ERR_SUCCESS) {
        // Until the broker confirms it, and so all that went before it: a
        // socket closed with confirmations still unread ends in a reset, which
        // can lose what it had not yet sent.
        const auto farewellConfirmed = [&] {
            return std::any_of(connection.said.begin(), connection.said.end(), [id](const Connection::Said& what) {
                return what.kind == Connection::Said::Kind::Confirmed && what.id == id;
            });
        };
        while (!farewellConfirmed() && await(POLLIN | (mosquitto_want_write(handle) ? POLLOUT : 0))) {
            if (mosquitto_loop_write(handle, 1) != MOSQ_ERR_SUCCESS ||
                mosquitto_loop_read(handle, 1) != MOSQ_ERR_SUCCESS) {
                return;
            }
        }
    }
    // What has come is read, so that the close is not a reset either; then a
    // clean end: the broker keeps the will to itself.
    if (mosquitto_loop_read(handle, 1) != MOSQ_ERR_SUCCESS) {
        return;
    }
    mosquitto_disconnect(handle);
    while (mosquitto_want_write(handle) && await(POLLOUT) && mosquitto_loop_write(handle, 1) == MOSQ_ERR_SUCCESS) {
    }
}

std::optional<int> MosquittoLink::publish(const MqttMessage& message)
{
    if (!m_connection || !m_connection->up) {
        return std::nullopt;
    }
    int id = 0;
    const int rc = mosquitto_publish(m_connection->handle, &id, message.topic.c_str(),
                                     static_cast<int>(message.payload.size()), message.payload.data(), 1,
                                     message.retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        return std::nullopt; // the socket failed: the reader hears the end of the connection
    }
    holdUntilTurnEnds();
    watchWriting();
    return id;
}

} // namespace dravnik::mqtt
