#pragma once

#include "support/free_ports.h"

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dravnik::testing {

// The console started as a process in headless mode, with its own working
// folder and settings file; collects its JSON event lines.
class HeadlessProcess final {
public:
    // `environment` adds to (or replaces in) the test's own environment.
    HeadlessProcess(const QString& workdir, const QString& settingsFile, const QStringList& extraArguments = {},
                    const QProcessEnvironment& environment = {});
    // Any program that ends up running the console headless (the launcher, say).
    HeadlessProcess(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);
    ~HeadlessProcess();

    bool started() const { return m_started; }
    void send(const QString& line);
    // Waits for an event (among those not yet matched) that satisfies the test.
    QJsonObject waitFor(const std::function<bool(const QJsonObject&)>& test, int timeoutMs = 10000);
    QJsonObject waitForEvent(const QString& name, int timeoutMs = 10000);
    // Waits until any event since the start satisfies the test, matched or
    // not: for events whose order against others the test cannot know.
    bool sawOrSees(const std::function<bool(const QJsonObject&)>& test, int timeoutMs = 10000);
    // Sends "get NAME" and returns the answered value.
    QJsonValue get(const QString& name);
    // Waits for the process to end; -1 when it did not within the time.
    int waitForExit(int timeoutMs = 10000);
    void terminate() { m_process.terminate(); }
    const std::vector<QJsonObject>& events() const { return m_events; }
    QProcess& process() { return m_process; }

private:
    void readOutput();

    QProcess m_process;
    QByteArray m_buffer;
    std::vector<QJsonObject> m_events;
    std::size_t m_matched = 0;
    bool m_started = false;
};

} // namespace dravnik::testing
