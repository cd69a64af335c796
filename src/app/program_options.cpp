#include "app/program_options.h"

#include <stdexcept>

namespace dravnik::app {

ProgramOptions parseProgramOptions(const std::vector<std::string>& arguments)
{
    ProgramOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](std::string& target) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                options.error = argument + " needs a value";
                return;
            }
            target = arguments[++i];
        };
        if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--workdir") {
            value(options.workdir);
        } else if (argument == "--settings") {
            value(options.settingsFile);
        } else if (argument == "--serial-port") {
            std::string name;
            value(name);
            if (!name.empty()) {
                options.serialPorts.push_back(name);
            }
        } else if (argument == "--mqtt" || argument == "--viewer" || argument == "--seat") {
            options.operatorSeat = options.operatorSeat || argument == "--seat";
            std::string url;
            value(url);
            if (!url.empty()) {
                try {
                    (argument == "--mqtt" ? options.mqtt : options.viewer) = mqtt::parseBrokerUrl(url);
                } catch (const std::invalid_argument& error) {
                    options.error = error.what();
                }
            }
        } else if (argument == "--client-id") {
            value(options.clientId);
        } else {
            options.error = "unknown option: " + argument;
        }
        if (!options.error.empty()) {
            break;
        }
    }
    return options;
}

std::string usageText()
{
    return "Usage: dravnik [options]\n"
           "       dravnik history [options]   search the journal and History (see dravnik history --help)\n"
           "       dravnik operators ...       manage the operators (see dravnik operators --help)\n"
           "       dravnik audit verify        check the operator-action log (see dravnik audit --help)\n"
           "       dravnik cards make          a card for every object without one (see dravnik cards --help)\n"
           "Operator console of an alarm monitoring desk.\n\n"
           "  --headless           run without a window: events as JSON lines on stdout,\n"
           "                       operator commands as lines on stdin\n"
           "  --json               print JSON lines even when stdout is a terminal\n"
           "  --workdir DIR        folder of events.txt, Objects.txt, History and DB\n"
           "  --settings FILE      keep the settings in this INI file\n"
           "  --serial-port NAME   add a serial port name to both port lists (repeatable)\n"
           "  --mqtt URL           publish the events to this MQTT broker, whatever the stored\n"
           "                       MQTT settings say: mqtt://user:password@host:port/prefix\n"
           "                       (mqtts:// for TLS), e.g. mqtt://desk:secret@127.0.0.1:1883/dravnik\n"
           "  --viewer URL         a second seat: show the events a desk publishes on this\n"
           "                       broker, read-only (no servers, no ports, no journal)\n"
           "  --seat URL           an operator seat: the viewer, where an operator signs in\n"
           "                       and takes and acknowledges the desk's alarms\n"
           "  --client-id ID       the seat's name on the broker, under which it catches up\n"
           "                       (default: dravnik-viewer-HOST-USER)\n"
           "  --version            print the version and exit\n"
           "  --help               print this text and exit\n";
}

} // namespace dravnik::app
