#include "core/serial_port.h"

namespace dravnik::core {

std::vector<std::string> baudRateItems()
{
    std::vector<std::string> items;
    for (const int rate : kBaudRates) {
        items.push_back(std::to_string(rate));
    }
    return items;
}

} // namespace dravnik::core
