#include "sim/latency_stats.h"
#include "sim/pacer.h"
#include "sim/sim_options.h"

#include <gtest/gtest.h>

using namespace dravnik::sim;

namespace {

SimOptions parse(std::initializer_list<const char*> args)
{
    return parseOptions(std::vector<std::string>(args.begin(), args.end()));
}

} // namespace

TEST(SimOptions, PanelRun)
{
    const SimOptions options = parse({"tcp", "localhost:5555", "--connections", "3", "--count=30", "--rate", "200/s",
                                      "--event", "R401", "--group", "02", "--zone", "017", "--timeout", "250", "--json"});
    EXPECT_EQ(options.mode, Mode::Tcp);
    EXPECT_EQ(options.panel.endpoint.host, "127.0.0.1");
    EXPECT_EQ(options.panel.endpoint.port, 5555);
    EXPECT_EQ(options.panel.connections, 3);
    EXPECT_EQ(options.panel.count, 30);
    EXPECT_DOUBLE_EQ(options.panel.rate, 200.0);
    EXPECT_EQ(makeReportLine(options.panel.event), std::string("5010 181000R40102017\x14"));
    EXPECT_FALSE(options.panel.fixedAccount);
    EXPECT_EQ(options.panel.timeoutMs, 250);
    EXPECT_TRUE(options.json);

    const SimOptions fixed = parse({"udp", "127.0.0.1:9999", "--account", "0042", "--line", "\\x01\\x02"});
    EXPECT_TRUE(fixed.panel.fixedAccount);
    EXPECT_EQ(fixed.panel.event.account, "0042");
    EXPECT_EQ(fixed.panel.rawPayload, std::string("\x01\x02"));
}

TEST(SimOptions, Dc09Communicators)
{
    const SimOptions options = parse({"dc09", "127.0.0.1:50001", "--udp", "--token", "SIA-DCS", "--key",
                                      "000102030405060708090A0B0C0D0E0F1011121314151617", "--data", "Nri1/BA01",
                                      "--connections", "4", "--count", "8"});
    EXPECT_EQ(options.mode, Mode::Dc09);
    EXPECT_EQ(options.panel.endpoint.port, 50001);
    EXPECT_TRUE(options.panel.dc09.udp);
    EXPECT_EQ(options.panel.dc09.token, "SIA-DCS");
    ASSERT_TRUE(options.panel.dc09.key);
    EXPECT_EQ(options.panel.dc09.key->size(), 24U);
    EXPECT_EQ(options.panel.dc09.data, "Nri1/BA01");
    EXPECT_EQ(options.panel.connections, 4);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"dc09", "127.0.0.1:1", "--token", "XYZ"},
             {"dc09", "127.0.0.1:1", "--key", "0123"},
             {"dc09", "127.0.0.1:1", "--key", std::string(32, 'G')},
             {"tcp", "127.0.0.1:1", "--udp"},
             {"dc09"}}) {
        EXPECT_THROW(parseOptions(bad), UsageError) << bad.front();
    }
}

TEST(SimOptions, SerialPeers)
{
    const SimOptions receiver = parse({"receiver", "/dev/ttyS1", "--baud", "9600", "--heartbeat"});
    EXPECT_EQ(receiver.panel.portName, "/dev/ttyS1");
    EXPECT_EQ(receiver.panel.baud, 9600);
    EXPECT_TRUE(receiver.panel.heartbeat);

    const SimOptions station = parse({"station", "/dev/ttyS2", "--nak", "--ack-delay", "20", "--count", "5", "--duration", "1.5"});
    EXPECT_EQ(station.station.portName, "/dev/ttyS2");
    EXPECT_EQ(station.station.baud, kDefaultBaud);
    EXPECT_EQ(station.station.answer, StationAnswer::Nak);
    EXPECT_EQ(station.station.ackDelayMs, 20);
    EXPECT_EQ(station.station.count, 5);
    EXPECT_DOUBLE_EQ(*station.station.durationSeconds, 1.5);
    EXPECT_TRUE(parse({"station", "x", "--help"}).help);
    EXPECT_TRUE(parse({"--help"}).help);
}

TEST(SimOptions, UsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"tcp"},
        {"radio", "127.0.0.1:1"},
        {"tcp", "example.com:5555"},
        {"tcp", "127.0.0.1"},
        {"tcp", "127.0.0.1:1", "extra"},
        {"tcp", "127.0.0.1:1", "--count"},
        {"tcp", "127.0.0.1:1", "--count", "0"},
        {"tcp", "127.0.0.1:1", "--count", "12x"},
        {"tcp", "127.0.0.1:1", "--rate", "0"},
        {"tcp", "127.0.0.1:1", "--rate", "fast"},
        {"tcp", "127.0.0.1:1", "--account", "12"},
        {"tcp", "127.0.0.1:1", "--zone", "0003"},
        {"tcp", "127.0.0.1:1", "--line", "\\x1"},
        {"tcp", "127.0.0.1:1", "--json=yes"},
        {"tcp", "127.0.0.1:1", "--heartbeat"},
        {"udp", "127.0.0.1:1", "--pipeline"},
        {"tcp", "127.0.0.1:1", "--unknown"},
        {"udp", "127.0.0.1:1", "--event", "E6AA"},
        {"receiver", "/dev/ttyS1", "--connections", "2"},
        {"station", "/dev/ttyS1", "--event", "E130"},
        {"station", "/dev/ttyS1", "--duration", "0"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const std::string& arg : args) {
            joined += arg + " ";
        }
        EXPECT_THROW(parseOptions(args), UsageError) << joined;
    }
}

TEST(SimFigures, LatencyPercentilesAreNearestRank)
{
    LatencyStats stats;
    EXPECT_FALSE(stats.percentile(50));
    for (int i = 100; i >= 1; --i) {
        stats.add(i);
    }
    EXPECT_DOUBLE_EQ(*stats.percentile(50), 50);
    EXPECT_DOUBLE_EQ(*stats.percentile(99), 99);
    EXPECT_DOUBLE_EQ(*stats.max(), 100);
    LatencyStats one;
    one.add(0.25);
    EXPECT_DOUBLE_EQ(*one.percentile(99), 0.25);
}

TEST(SimFigures, PacerSpreadsSendsAndGivesNoBurstToLateCallers)
{
    Pacer pacer(100); // one slot every 10 ms
    EXPECT_EQ(pacer.reserveDelayNs(0), 0);
    EXPECT_EQ(pacer.reserveDelayNs(0), 10'000'000);
    EXPECT_EQ(pacer.reserveDelayNs(1'000'000), 19'000'000);
    EXPECT_EQ(pacer.reserveDelayNs(500'000'000), 0); // idle a while: the next slot is now,
    EXPECT_EQ(pacer.reserveDelayNs(500'000'000), 10'000'000); // and no burst of saved-up slots

    Pacer unlimited(0);
    EXPECT_EQ(unlimited.reserveDelayNs(0), 0);
    EXPECT_EQ(unlimited.reserveDelayNs(0), 0);
}
