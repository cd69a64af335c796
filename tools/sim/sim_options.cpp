#include "sim/sim_options.h"

#include "receivers/dc09/aes_cbc.h"
#include "receivers/hex_text.h"
#include "sim/byte_text.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <type_traits>

namespace dravnik::sim {

namespace {

// Strict numbers: the whole text, no blanks, no trailing garbage.
template <typename Number>
Number parseNumber(const std::string& option, const std::string& text, Number min, Number max)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max
        || (std::is_floating_point_v<Number> && !std::isfinite(static_cast<double>(value)))) {
        if constexpr (std::is_floating_point_v<Number>) {
            throw UsageError(option + " wants a number, not \"" + text + "\"");
        } else {
            throw UsageError(option + " wants a number from " + std::to_string(min) + " to " + std::to_string(max)
                             + ", not \"" + text + "\"");
        }
    }
    return value;
}

std::string fixedWidth(const std::string& option, const std::string& text, std::size_t width)
{
    if (text.size() != width) {
        throw UsageError(option + " wants exactly " + std::to_string(width) + " characters, not \"" + text + "\"");
    }
    return text;
}

double parseRate(const std::string& option, std::string text)
{
    if (text.ends_with("/s")) {
        text.resize(text.size() - 2);
    }
    const double rate = parseNumber<double>(option, text, 0.0, 1e9);
    if (rate <= 0) {
        throw UsageError(option + " wants a rate above 0");
    }
    return rate;
}

struct OptionRule {
    const char* name;
    bool takesValue;
    std::vector<Mode> modes;
    std::function<void(SimOptions&, const std::string&)> apply;
};

constexpr int kMaxCount = 1'000'000'000;
const std::vector<Mode> kPanels = {Mode::Tcp, Mode::Udp, Mode::Receiver, Mode::Dc09};
const std::vector<Mode> kSerial = {Mode::Receiver, Mode::Station};
const std::vector<Mode> kAll = {Mode::Tcp, Mode::Udp, Mode::Receiver, Mode::Station, Mode::Dc09};

const std::vector<OptionRule>& rules()
{
    static const std::vector<OptionRule> kRules = {
        {"--json", false, kAll, [](SimOptions& o, const std::string&) { o.json = true; }},
        {"--account", true, kPanels,
         [](SimOptions& o, const std::string& v) {
             o.panel.event.account = fixedWidth("--account", v, 4);
             o.panel.fixedAccount = true;
         }},
        {"--event", true, kPanels, [](SimOptions& o, const std::string& v) { o.panel.event.event = fixedWidth("--event", v, 4); }},
        {"--group", true, kPanels, [](SimOptions& o, const std::string& v) { o.panel.event.group = fixedWidth("--group", v, 2); }},
        {"--zone", true, kPanels, [](SimOptions& o, const std::string& v) { o.panel.event.zone = fixedWidth("--zone", v, 3); }},
        {"--count", true, kAll,
         [](SimOptions& o, const std::string& v) {
             const int count = parseNumber("--count", v, 1, kMaxCount);
             o.panel.count = count;
             o.station.count = count;
         }},
        {"--connections", true, {Mode::Tcp, Mode::Udp, Mode::Dc09},
         [](SimOptions& o, const std::string& v) { o.panel.connections = parseNumber("--connections", v, 1, 60000); }},
        {"--rate", true, kPanels, [](SimOptions& o, const std::string& v) { o.panel.rate = parseRate("--rate", v); }},
        {"--line", true, kPanels,
         [](SimOptions& o, const std::string& v) {
             try {
                 o.panel.rawPayload = decodeEscapes(v);
             } catch (const std::invalid_argument& error) {
                 throw UsageError(std::string("--line: ") + error.what());
             }
         }},
        {"--timeout", true, kPanels,
         [](SimOptions& o, const std::string& v) { o.panel.timeoutMs = parseNumber("--timeout", v, 1, 3'600'000); }},
        {"--baud", true, kSerial,
         [](SimOptions& o, const std::string& v) {
             o.panel.baud = parseNumber("--baud", v, 50, 4'000'000);
             o.station.baud = o.panel.baud;
         }},
        {"--udp", false, {Mode::Dc09}, [](SimOptions& o, const std::string&) { o.panel.dc09.udp = true; }},
        {"--token", true, {Mode::Dc09},
         [](SimOptions& o, const std::string& v) {
             if (v != "ADM-CID" && v != "SIA-DCS" && v != "NULL") {
                 throw UsageError("--token wants ADM-CID, SIA-DCS or NULL, not \"" + v + "\"");
             }
             o.panel.dc09.token = v;
         }},
        {"--key", true, {Mode::Dc09},
         [](SimOptions& o, const std::string& v) {
             std::optional<std::string> key = receivers::fromHex(v);
             if (!key || !receivers::isAesKeyLength(key->size())) {
                 throw UsageError("--key wants 32, 48 or 64 hex digits");
             }
             o.panel.dc09.key = std::move(key);
         }},
        {"--data", true, {Mode::Dc09}, [](SimOptions& o, const std::string& v) { o.panel.dc09.data = v; }},
        {"--heartbeat", false, {Mode::Receiver}, [](SimOptions& o, const std::string&) { o.panel.heartbeat = true; }},
        {"--pipeline", false, {Mode::Tcp}, [](SimOptions& o, const std::string&) { o.panel.pipelined = true; }},
        {"--no-ack", false, {Mode::Station}, [](SimOptions& o, const std::string&) { o.station.answer = StationAnswer::None; }},
        {"--nak", false, {Mode::Station}, [](SimOptions& o, const std::string&) { o.station.answer = StationAnswer::Nak; }},
        {"--ack-delay", true, {Mode::Station},
         [](SimOptions& o, const std::string& v) { o.station.ackDelayMs = parseNumber("--ack-delay", v, 0, 3'600'000); }},
        {"--duration", true, {Mode::Station},
         [](SimOptions& o, const std::string& v) {
             const double seconds = parseNumber<double>("--duration", v, 0.0, 1e7);
             if (seconds <= 0) {
                 throw UsageError("--duration wants a number of seconds above 0");
             }
             o.station.durationSeconds = seconds;
         }},
    };
    return kRules;
}

Mode parseMode(const std::string& word)
{
    for (const Mode mode : kAll) {
        if (word == modeName(mode)) {
            return mode;
        }
    }
    throw UsageError("unknown mode \"" + word + "\" (expected tcp, udp, dc09, receiver or station)");
}

void applyTarget(SimOptions& options, const std::string& target)
{
    switch (options.mode) {
    case Mode::Tcp:
    case Mode::Udp:
    case Mode::Dc09:
        try {
            options.panel.endpoint = parseEndpoint(target);
        } catch (const std::invalid_argument& error) {
            throw UsageError(error.what());
        }
        break;
    case Mode::Receiver: options.panel.portName = target; break;
    case Mode::Station: options.station.portName = target; break;
    }
}

// The datagram carries digits only: refuse what it cannot carry now, not
// after the first connection has opened.
void checkDatagramFields(const SimOptions& options)
{
    if (options.mode != Mode::Udp || options.panel.rawPayload) {
        return;
    }
    try {
        makeEventDatagram(options.panel.event);
    } catch (const std::invalid_argument& error) {
        throw UsageError(error.what());
    }
}

} // namespace

const char* modeName(Mode mode)
{
    switch (mode) {
    case Mode::Tcp: return "tcp";
    case Mode::Udp: return "udp";
    case Mode::Receiver: return "receiver";
    case Mode::Station: return "station";
    case Mode::Dc09: return "dc09";
    }
    return "";
}

SimOptions parseOptions(const std::vector<std::string>& args)
{
    SimOptions options;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
    }
    std::vector<std::string> positional;
    std::vector<std::pair<const OptionRule*, std::string>> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--")) {
            positional.push_back(arg);
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionRule* rule = nullptr;
        for (const OptionRule& candidate : rules()) {
            rule = name == candidate.name ? &candidate : rule;
        }
        if (rule == nullptr) {
            throw UsageError("unknown option " + name);
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!rule->takesValue) {
                throw UsageError(name + " takes no value");
            }
            value = arg.substr(equals + 1);
        } else if (rule->takesValue) {
            if (i + 1 == args.size()) {
                throw UsageError(name + " needs a value");
            }
            value = args[++i];
        }
        given.emplace_back(rule, value);
    }
    if (positional.empty()) {
        throw UsageError("no mode given (tcp, udp, dc09, receiver or station)");
    }
    options.mode = parseMode(positional[0]);
    if (positional.size() < 2) {
        throw UsageError(std::string(modeName(options.mode))
                         + (options.mode == Mode::Tcp || options.mode == Mode::Udp || options.mode == Mode::Dc09
                                ? " needs HOST:PORT"
                                : " needs a serial port"));
    }
    if (positional.size() > 2) {
        throw UsageError("unexpected argument \"" + positional[2] + "\"");
    }
    applyTarget(options, positional[1]);
    for (const auto& [rule, value] : given) {
        bool applies = false;
        for (const Mode mode : rule->modes) {
            applies = applies || mode == options.mode;
        }
        if (!applies) {
            throw UsageError(std::string(rule->name) + " does not apply to " + modeName(options.mode) + " mode");
        }
        rule->apply(options, value);
    }
    checkDatagramFields(options);
    return options;
}

std::string usageText()
{
    return R"(Usage:
  dravnik-sim tcp HOST:PORT [panel options] [--connections C] [--pipeline]
  dravnik-sim udp HOST:PORT [panel options] [--connections C]
  dravnik-sim dc09 HOST:PORT [panel options] [--connections C] [--udp]
                           [--token ADM-CID|SIA-DCS|NULL] [--key HEX] [--data TEXT]
  dravnik-sim receiver PORT [panel options] [--baud B] [--heartbeat]
  dravnik-sim station PORT [--baud B] [--no-ack | --nak] [--ack-delay MS]
                           [--count N] [--duration S]

Plays the peers of the alarm desk console: panels' communicators on TCP or
UDP, SIA DC-09 communicators, an alarm receiver on a serial port, a
monitoring station on the retransmit port. HOST is an IPv4 address or
localhost.

Panel options:
  --account A      the object number (4 characters) of every connection;
                   without it connection i reports as 1000+i
  --event E130     qualifier and event code (4 characters)
  --group 01       group (2 characters)
  --zone 003       zone or user (3 characters)
  --count N        reports in all, spread over the connections (default 1)
  --connections C  connections opened at once, one panel each (default 1)
  --rate R/s       at most R reports per second in all
  --line TEXT      send TEXT as it stands instead of a built report (escapes
                   \xHH \\ \r \n \t; for udp the datagram's bytes)
  --timeout MS     wait this long for each reply (default 5000)
  --heartbeat      (receiver) send a receiver heartbeat before every report and
                   wait for its 0x06, as receivers do
  --pipeline       (tcp) write all reports of a connection at once, without
                   waiting, then count the replies

DC-09 options (each connection sends numbered, time-stamped messages):
  --udp            one datagram per message instead of a TCP connection
  --token T        ADM-CID (default), SIA-DCS, or NULL (link tests)
  --key HEX        encrypt with this AES key (32, 48 or 64 hex digits)
  --data TEXT      the data after "#account|" as it stands (e.g. Nri1/FA12);
                   without it the event options make it

Station options:
  --no-ack         never answer; --nak: answer NAK (0x15) instead of ACK
  --ack-delay MS   answer this long after a line arrives
  --count N        end after N new forwarded lines (resends not counted)
  --duration S     end after S seconds; SIGINT or SIGTERM also end the run

  --json           print only one JSON object with the counts, at the end
  --help           this text

Exit status: 0 when every report was answered (station: when --count was
reached or not given), 1 when replies were missing or a connection or port
failed, 2 for a usage error.
)";
}

} // namespace dravnik::sim
