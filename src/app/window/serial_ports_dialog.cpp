#include "app/window/serial_ports_dialog.h"

#include "receivers/serial_port_names.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dravnik::app {
namespace {

// Opening is the only sure test: another program, or this desk, may hold it.
QString stateOf(const QString& name)
{
    QSerialPort port(name);
    if (!port.open(QIODevice::ReadWrite)) {
        return port.error() == QSerialPort::PermissionError ? QStringLiteral("зайнятий або без прав доступу")
                                                            : QStringLiteral("недоступний");
    }
    port.close();
    return QStringLiteral("вільний");
}

} // namespace

void showSerialPortsDialog(QWidget* parent, const std::vector<std::string>& extraPorts)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("SerialPortsDialog"));
    dialog->setWindowTitle(QStringLiteral("Послідовні порти"));

    auto* ports = new QTreeWidget(dialog);
    ports->setRootIsDecorated(false);
    ports->setHeaderLabels(
        {QStringLiteral("Порт"), QStringLiteral("Опис"), QStringLiteral("Виробник"), QStringLiteral("Стан")});
    for (const std::string& name : receivers::serialPortNames(extraPorts)) {
        const QString portName = QString::fromStdString(name);
        const QSerialPortInfo info(portName);
        ports->addTopLevelItem(
            new QTreeWidgetItem({portName, info.description(), info.manufacturer(), stateOf(portName)}));
    }
    ports->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);

    auto* layout = new QVBoxLayout(dialog);
    if (ports->topLevelItemCount() == 0) {
        layout->addWidget(new QLabel(QStringLiteral("Послідовних портів не знайдено"), dialog));
    }
    layout->addWidget(ports);
    layout->addWidget(buttons);
    dialog->resize(560, 260);
    dialog->show();
}

} // namespace dravnik::app
