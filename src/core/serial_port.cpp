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

bool reopenWithSelection(SerialPort& port, const Control& portList, const Control& baudList)
{
    const int rateIndex = baudList.itemIndex;
    if (rateIndex < 0 || rateIndex >= static_cast<int>(kBaudRates.size())) {
        throw SerialError(kSerialNoBaudRate);
    }
    if (port.close()) {
        const int nameIndex = portList.itemIndex;
        const bool named = nameIndex >= 0 && nameIndex < static_cast<int>(portList.items.size());
        port.setPortName(named ? portList.items[static_cast<std::size_t>(nameIndex)] : std::string{});
        port.setBaudRate(kBaudRates[static_cast<std::size_t>(rateIndex)]);
    }
    return port.open();
}

} // namespace dravnik::core
