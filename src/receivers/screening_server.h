#pragma once

#include "core/ip_address.h"

#include <QTcpServer>

#include <functional>

namespace dravnik::receivers {

// A TCP server that asks about each connection's sender before Qt makes a
// socket of it. A sender turned away is closed at once: an accept and a
// close are all it costs, however fast it comes back.
class ScreeningServer final : public QTcpServer {
    Q_OBJECT

public:
    // True when the sender's connection may be taken.
    using Screen = std::function<bool(const core::IpAddress& sender)>;

    explicit ScreeningServer(Screen screen, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Screen m_screen;
};

} // namespace dravnik::receivers
