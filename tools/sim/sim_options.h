#pragma once

#include "sim/dc09_panel.h"
#include "sim/endpoint.h"
#include "sim/panel_event.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dravnik::sim {

// A command line the simulator cannot run; what() says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Mode { Tcp, Udp, Receiver, Station, Dc09 };

const char* modeName(Mode mode); // "tcp", "udp", "receiver", "station", "dc09"

// The console's default rate (index 12 of its list).
inline constexpr int kDefaultBaud = 115200;

// Panels on TCP or UDP, or an alarm receiver on a serial port.
struct PanelOptions {
    Endpoint endpoint;    // tcp, udp
    std::string portName; // receiver
    int baud = kDefaultBaud;
    bool heartbeat = false; // receiver: a heartbeat before every report
    bool pipelined = false; // tcp: every report of a connection written at once
    PanelEvent event;
    bool fixedAccount = false; // --account given: every connection uses it,
                               // else connection i reports as kFirstAccount + i
    std::optional<std::string> rawPayload; // --line, escapes decoded
    int count = 1;
    int connections = 1;
    double rate = 0; // reports per second over all connections; 0: no limit
    int timeoutMs = 5000;
    Dc09PanelOptions dc09; // dc09
};

enum class StationAnswer { Ack, None, Nak };

struct StationOptions {
    std::string portName;
    int baud = kDefaultBaud;
    StationAnswer answer = StationAnswer::Ack;
    int ackDelayMs = 0;
    std::optional<int> count;            // new forwarded lines (resends not counted)
    std::optional<double> durationSeconds;
};

struct SimOptions {
    bool help = false;
    Mode mode = Mode::Tcp;
    bool json = false;
    PanelOptions panel;
    StationOptions station;
};

// args without the program name. Throws UsageError.
SimOptions parseOptions(const std::vector<std::string>& args);

std::string usageText();

} // namespace dravnik::sim
