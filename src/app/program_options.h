#pragma once

#include "mqtt/broker_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace dravnik::app {

struct ProgramOptions {
    bool headless = false;
    bool json = false;      // JSON lines even on a terminal
    bool help = false;
    bool version = false;
    std::string workdir;      // data files live there; empty: the default folder
    std::string settingsFile; // empty: the platform's settings store
    std::vector<std::string> serialPorts; // added to both port lists
    std::optional<mqtt::BrokerSettings> mqtt;   // --mqtt: publish there, whatever is stored
    std::optional<mqtt::BrokerSettings> viewer; // --viewer: a read-only seat on that broker
    bool operatorSeat = false;                  // --seat: the viewer is an operator seat
    std::string clientId;                       // the viewer's name on the broker
    std::string error;        // non-empty: the command line was not understood
};

// Parses the arguments after the program name.
ProgramOptions parseProgramOptions(const std::vector<std::string>& arguments);

std::string usageText();

} // namespace dravnik::app
