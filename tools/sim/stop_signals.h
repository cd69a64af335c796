#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace dravnik::sim {

// Turns SIGINT and SIGTERM into a Qt signal on the event loop, so a run
// stopped by the operator still prints what it counted.
class StopSignals final : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

Q_SIGNALS:
    void requested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace dravnik::sim
