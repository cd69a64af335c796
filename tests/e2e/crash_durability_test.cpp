// The console killed outright (SIGKILL) at a random moment while panels keep
// reporting, some one report at a time and some many at once, so that the
// journal takes them in groups: every report a panel saw acknowledged must
// be in events.txt, whole, and the console must start again on that journal
// with whole lines only.
#include "console_fixture.h"
#include "support/event_loop_wait.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace dravnik::testing;

namespace {

constexpr int kPanels = 8;
constexpr int kBurst = 50; // reports the second half of the panels write at once
constexpr int kKills = 5;

int burstOf(int panel) { return panel < kPanels / 2 ? 1 : kBurst; }

// One panel on a thread of its own: numbered reports on one connection, a
// burst of them written at once, the next burst once all of these were
// acknowledged.
class Panel final {
public:
    Panel(quint16 port, int number) : m_thread([this, port, number] { run(port, number, burstOf(number)); }) {}
    ~Panel() { finish(); }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    void finish()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // The journal entries (after date and time) of the reports acknowledged.
    std::vector<std::string> acknowledged() const
    {
        const std::lock_guard lock(m_mutex);
        return m_acknowledged;
    }

private:
    void run(quint16 port, int number, int burst)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            char account[5];
            std::snprintf(account, sizeof account, "7%03d", number);
            for (int first = 0; !m_stop && first + burst <= 100000; first += burst) {
                std::string reports;
                std::vector<std::string> entries;
                for (int i = first; i < first + burst; ++i) {
                    char fields[12];
                    std::snprintf(fields, sizeof fields, "%05d", i);
                    reports += std::string("5010 18") + account + "E130" + fields + '\x14';
                    entries.push_back(std::string(" TCP: ") + account + "->E130->" + std::string(fields, 2) + "->" +
                                      std::string(fields + 2, 3));
                }
                if (::send(fd, reports.data(), reports.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reports.size())) {
                    break;
                }
                // Each 0x06 acknowledges the next report of the burst, in order.
                std::size_t answered = 0;
                while (answered < entries.size()) {
                    pollfd wait{fd, POLLIN, 0};
                    char replies[kBurst];
                    const ssize_t got = ::poll(&wait, 1, 10000) == 1 ? ::recv(fd, replies, sizeof replies, 0) : -1;
                    if (got <= 0) {
                        break;
                    }
                    const std::lock_guard lock(m_mutex);
                    for (ssize_t i = 0; i < got && answered < entries.size(); ++i) {
                        if (replies[i] == '\x06') {
                            m_acknowledged.push_back(entries[answered]);
                        }
                        ++answered;
                    }
                }
                if (answered < entries.size()) {
                    break;
                }
            }
        }
        ::close(fd);
    }

    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_acknowledged;
    std::thread m_thread;
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

using CrashDurabilityTest = ConsoleTest;

} // namespace

TEST_F(CrashDurabilityTest, EveryAcknowledgedReportSurvivesAKillAndTheConsoleStartsAgainOnTheJournal)
{
    // As a kill in the middle of a write before this test left it.
    dir.write("events.txt", "12.12.26 23:59:59 TCP: 6999->E130->00->001\r\n12.1");
    const auto wholeLinesAtStart = [&] {
        const std::string text = dir.read("events.txt");
        EXPECT_TRUE(text.empty() || text.ends_with("\r\n"));
        const std::vector<std::string> lines = linesOf(text);
        for (const std::string& line : lines) {
            EXPECT_EQ(line.size(), 42U) << "a damaged line: " << line;
        }
        return lines;
    };
    std::mt19937 random(std::random_device{}());
    std::size_t acknowledgedInAll = 0;
    for (int round = 1; round <= kKills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        start();
        const std::vector<std::string> before = wholeLinesAtStart();
        ASSERT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(static_cast<int>(before.size())));
        connectTcp();

        std::vector<std::unique_ptr<Panel>> panels;
        for (int number = 0; number < kPanels; ++number) {
            panels.push_back(std::make_unique<Panel>(tcpPort, number));
        }
        // Some reports in, then a moment anywhere in the next second.
        const auto acknowledgedNow = [&] {
            std::size_t count = 0;
            for (const auto& panel : panels) {
                count += panel->acknowledged().size();
            }
            return count;
        };
        ASSERT_TRUE(waitFor([&] { return acknowledgedNow() >= 20; }));
        const int delay = std::uniform_int_distribution<int>(0, 1000)(random);
        QElapsedTimer clock;
        clock.start();
        waitFor([&] { return clock.elapsed() >= delay; }, delay + 1000);
        console->process().kill();
        ASSERT_TRUE(console->process().waitForFinished(10000));

        const std::string text = dir.read("events.txt");
        std::vector<std::string> journal = linesOf(text);
        // The kill may cut the last write short; no panel was answered for
        // what it left, and the next start takes it out.
        if (!text.empty() && !text.ends_with("\r\n")) {
            journal.pop_back();
        }
        std::set<std::string> entries;
        for (const std::string& line : journal) {
            EXPECT_EQ(line.size(), 42U) << "a damaged line: " << line;
            entries.insert(line.size() > 17 ? line.substr(17) : line);
        }
        std::size_t acknowledged = 0;
        for (auto& panel : panels) {
            panel->finish();
            for (const std::string& entry : panel->acknowledged()) {
                EXPECT_EQ(entries.count(entry), 1U) << "acknowledged but not journaled: " << entry;
                ++acknowledged;
            }
        }
        // At most the reports in flight at each panel are journaled unanswered.
        EXPECT_LE(before.size() + acknowledged, journal.size());
        EXPECT_LE(journal.size(), before.size() + acknowledged + kPanels / 2 * (1 + kBurst));
        acknowledgedInAll += acknowledged;
    }
    start();
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")), QJsonValue(static_cast<int>(wholeLinesAtStart().size())));
    EXPECT_GE(acknowledgedInAll, static_cast<std::size_t>(20 * kKills));
    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
}
