#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace dravnik::app {

// Turns SIGTERM and SIGINT into a Qt signal on the event loop, so a service
// manager's stop closes the console as the operator's close would.
class UnixSignals final : public QObject {
    Q_OBJECT
public:
    explicit UnixSignals(QObject* parent = nullptr);
    ~UnixSignals() override;

Q_SIGNALS:
    void stopRequested();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace dravnik::app
