#include "receivers/serial_port_names.h"

#include <QSerialPortInfo>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace dravnik::receivers {

std::vector<std::string> serialPortNames(const std::vector<std::string>& extraNames)
{
    QStringList names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        names.append(port.portName());
    }
    for (const std::string& name : extraNames) {
        if (!name.empty()) {
            names.append(QString::fromStdString(name));
        }
    }
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int byText = a.compare(b, Qt::CaseInsensitive);
        return byText != 0 ? byText < 0 : a < b;
    });

    std::vector<std::string> result;
    result.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        result.push_back(name.toStdString());
    }
    return result;
}

} // namespace dravnik::receivers
