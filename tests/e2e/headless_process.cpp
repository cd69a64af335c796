#include "headless_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include <algorithm>

namespace dravnik::testing {

HeadlessProcess::HeadlessProcess(const QString& workdir, const QString& settingsFile, const QStringList& extraArguments,
                                 const QProcessEnvironment& environment)
    : HeadlessProcess(QStringLiteral(DRAVNIK_BINARY),
                      QStringList{QStringLiteral("--headless"), QStringLiteral("--workdir"), workdir,
                                  QStringLiteral("--settings"), settingsFile} +
                          extraArguments,
                      environment)
{
}

HeadlessProcess::HeadlessProcess(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment)
{
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    all.remove(QStringLiteral("DISPLAY"));
    all.insert(environment);
    m_process.setProcessEnvironment(all);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readOutput(); });
    m_process.start(program, arguments);
    m_started = m_process.waitForStarted(10000);
}

HeadlessProcess::~HeadlessProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void HeadlessProcess::readOutput()
{
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        const QJsonDocument document = QJsonDocument::fromJson(line);
        m_events.push_back(document.isObject() ? document.object()
                                               : QJsonObject{{QStringLiteral("event"), QStringLiteral("<not json>")},
                                                             {QStringLiteral("line"), QString::fromUtf8(line)}});
    }
}

void HeadlessProcess::send(const QString& line)
{
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    m_process.waitForBytesWritten(5000);
}

QJsonObject HeadlessProcess::waitFor(const std::function<bool(const QJsonObject&)>& test, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (std::size_t i = m_matched; i < m_events.size(); ++i) {
            if (test(m_events[i])) {
                m_matched = i + 1;
                return m_events[i];
            }
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            return {};
        }
        m_process.waitForReadyRead(50);
        QCoreApplication::processEvents();
    }
}

bool HeadlessProcess::sawOrSees(const std::function<bool(const QJsonObject&)>& test, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (std::any_of(m_events.begin(), m_events.end(), test)) {
            return true;
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            return false;
        }
        m_process.waitForReadyRead(50);
        QCoreApplication::processEvents();
    }
}

QJsonObject HeadlessProcess::waitForEvent(const QString& name, int timeoutMs)
{
    return waitFor([&](const QJsonObject& event) { return event.value(QStringLiteral("event")).toString() == name; },
                   timeoutMs);
}

QJsonValue HeadlessProcess::get(const QString& name)
{
    send(QStringLiteral("get ") + name);
    const QJsonObject answer = waitFor([&](const QJsonObject& event) {
        const QString kind = event.value(QStringLiteral("event")).toString();
        return (kind == QStringLiteral("value") && event.value(QStringLiteral("name")).toString() == name) ||
               kind == QStringLiteral("error");
    });
    return answer.value(QStringLiteral("value"));
}

int HeadlessProcess::waitForExit(int timeoutMs)
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs)) {
        return -1;
    }
    readOutput();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

} // namespace dravnik::testing
