#include "app/window/device_manager.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "app/window/serial_ports_dialog.h"
#endif

namespace dravnik::app {

void openDeviceManager([[maybe_unused]] QWidget* parent, [[maybe_unused]] const std::vector<std::string>& extraPorts)
{
#ifdef Q_OS_WIN
    ::ShellExecuteW(nullptr, L"open", L"devmgmt.msc", nullptr, nullptr, SW_SHOWNORMAL);
#else
    showSerialPortsDialog(parent, extraPorts);
#endif
}

} // namespace dravnik::app
