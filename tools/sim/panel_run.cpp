#include "sim/panel_run.h"

#include "sim/byte_text.h"
#include "sim/dc09_panel.h"
#include "sim/serial_channel.h"
#include "sim/tcp_channel.h"
#include "sim/udp_channel.h"

#include <QDateTime>

namespace dravnik::sim {

namespace {

Wire wireOf(Mode mode)
{
    switch (mode) {
    case Mode::Udp: return Wire::Udp;
    case Mode::Receiver: return Wire::Serial;
    case Mode::Dc09: return Wire::Dc09;
    case Mode::Tcp:
    case Mode::Station: break;
    }
    return Wire::Tcp;
}

} // namespace

PanelRun::PanelRun(const SimOptions& options, const SimOutput& output, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_output(output)
    , m_pacer(options.panel.rate)
{
    m_tally.requested = options.panel.count;
}

void PanelRun::start()
{
    m_clock.start();
    for (int i = 0; i < m_options.panel.connections; ++i) {
        addConnection(i);
    }
    // Started only when all exist, so that an early end of one cannot
    // look like the end of the whole run.
    for (auto& exchange : m_exchanges) {
        exchange->start();
    }
}

void PanelRun::addConnection(int index)
{
    const PanelOptions& panel = m_options.panel;
    std::unique_ptr<Channel> channel;
    switch (m_options.mode) {
    case Mode::Tcp: channel = std::make_unique<TcpChannel>(panel.endpoint, panel.timeoutMs); break;
    case Mode::Udp: channel = std::make_unique<UdpChannel>(panel.endpoint); break;
    case Mode::Dc09:
        if (panel.dc09.udp) {
            channel = std::make_unique<UdpChannel>(panel.endpoint);
        } else {
            channel = std::make_unique<TcpChannel>(panel.endpoint, panel.timeoutMs);
        }
        break;
    case Mode::Receiver:
    case Mode::Station: channel = std::make_unique<SerialChannel>(QString::fromStdString(panel.portName), panel.baud); break;
    }

    PanelEvent event = panel.event;
    if (!panel.fixedAccount) {
        event.account = numberedAccount(kFirstAccount, index);
    }
    ExchangePlan plan;
    plan.wire = wireOf(m_options.mode);
    plan.timeoutMs = panel.timeoutMs;
    plan.quota = panel.count / panel.connections + (index < panel.count % panel.connections ? 1 : 0);
    if (panel.rawPayload) {
        plan.payload = *panel.rawPayload;
        plan.label = printable(plan.payload);
    } else if (m_options.mode == Mode::Dc09) {
        plan.payloadFor = [dc09 = panel.dc09, event](int n) {
            return dc09Message(dc09, nthEvent(event, n), (n - 1) % 9999 + 1, QDateTime::currentSecsSinceEpoch());
        };
        plan.label = event.account + " " + (panel.dc09.key ? "*" : "") + panel.dc09.token + " " + dc09Data(panel.dc09, event);
    } else {
        plan.payload = plan.wire == Wire::Udp ? makeEventDatagram(event) : makeReportLine(event);
        plan.label = event.account + " " + event.event + " " + event.group + " " + event.zone;
    }
    plan.label = "[" + std::to_string(index + 1) + "] " + plan.label;
    if (panel.heartbeat) {
        plan.heartbeat = std::string(kHeartbeatLine);
    }
    plan.pipelined = panel.pipelined;

    auto exchange = std::make_unique<ReportExchange>(*channel, std::move(plan), m_pacer, m_clock, m_tally, m_output);
    connect(exchange.get(), &ReportExchange::finished, this, &PanelRun::onExchangeFinished);
    ++m_running;
    m_channels.push_back(std::move(channel));
    m_exchanges.push_back(std::move(exchange));
}

void PanelRun::stop()
{
    for (auto& exchange : m_exchanges) {
        exchange->abandon();
    }
}

void PanelRun::onExchangeFinished()
{
    if (--m_running > 0) {
        return;
    }
    m_tally.elapsedMs = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    m_output.summary(m_output.json() ? summaryJson(m_tally, modeName(m_options.mode)) : summaryText(m_tally));
    Q_EMIT done(m_tally.complete() ? 0 : 1);
}

} // namespace dravnik::sim
