// The journal cannot be written: no report may then be acknowledged or shown,
// the operator must see it, and once the file is usable again the next
// report goes in as usual.
#include "console_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>


#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace dravnik::testing;

namespace {

const QString kJournalUnavailable = QStringLiteral("Журнал недоступний!");

// The file system's immutable flag stops writes even by root, where the
// permission bits do not.
bool setImmutable(const std::filesystem::path& path, bool immutable)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

struct JournalFault {
    const char* name;
    // Makes events.txt unusable; false when this machine cannot.
    std::function<bool(const TempDir&)> make;
};

const JournalFault kFaults[] = {
    {"missing", [](const TempDir&) { return true; }},
    {"a folder", [](const TempDir& dir) { return std::filesystem::create_directory(dir / "events.txt"); }},
    {"read-only",
     [](const TempDir& dir) {
         dir.write("events.txt", "01.01.26 10:00:00 TCP: 1234->E130->01->003\r\n");
         if (!setImmutable(dir / "events.txt", true)) {
             std::filesystem::permissions(dir / "events.txt", std::filesystem::perms::owner_read);
         }
         return ::access((dir / "events.txt").c_str(), W_OK) != 0;
     }},
    {"on a full disk",
     [](const TempDir& dir) {
         std::filesystem::create_symlink("/dev/full", dir / "events.txt");
         return std::filesystem::exists("/dev/full");
     }},
};

void PrintTo(const JournalFault& fault, std::ostream* out) { *out << fault.name; }

class JournalFaultTest : public ConsoleTest, public ::testing::WithParamInterface<JournalFault> {
protected:
    ~JournalFaultTest() override { repair(); }

    // Back to an ordinary file, keeping a line it held.
    void repair()
    {
        const std::filesystem::path file = dir / "events.txt";
        std::error_code ignored;
        setImmutable(file, false);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all, ignored);
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ignored))) {
            return;
        }
        std::filesystem::remove_all(file, ignored);
        dir.write("events.txt", "");
    }
};

} // namespace

TEST_P(JournalFaultTest, NothingIsAcknowledgedUntilTheJournalIsBackThenReportsGoInAsUsual)
{
    if (!GetParam().make(dir)) {
        GTEST_SKIP() << "events.txt cannot be made " << GetParam().name << " here";
    }
    start();
    EXPECT_EQ(panel(3), kJournalUnavailable);
    connectTcp();

    // Unanswered: the console closes the connection without a byte.
    EXPECT_EQ(exchange(tcpPort, report("001")), QByteArray());
    EXPECT_EQ(exchange(tcpPort, report("002")), QByteArray());
    EXPECT_EQ(panel(3), kJournalUnavailable);
    EXPECT_EQ(eventCount(QStringLiteral("row")), 0);

    repair();
    const std::string before = dir.read("events.txt");
    EXPECT_EQ(exchange(tcpPort, report("003")), QByteArray("\x06"));
    const QJsonObject row = console->waitForEvent(QStringLiteral("row"));
    EXPECT_EQ(row.value(QStringLiteral("cells")).toArray().at(5).toString(), QStringLiteral("003"));
    EXPECT_EQ(panel(3), QString());
    EXPECT_EQ(dir.read("events.txt").substr(before.size() + 17), " TCP: 5555->E130->01->003\r\n");
    const std::string after = dir.read("events.txt");
    EXPECT_EQ(console->get(QStringLiteral("JournalLineCount")).toInt(), std::count(after.begin(), after.end(), '\n'));

    console->send(QStringLiteral("quit"));
    EXPECT_EQ(console->waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, JournalFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<JournalFault>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// Past a file-size limit an append fails like any other write: the console
// stays up, cuts off the half line it wrote and acknowledges nothing, until
// the journal has room again.
TEST_F(ConsoleTest, AFileSizeLimitMakesTheJournalUnavailableWithoutEndingTheConsole)
{
    const std::string full = std::string(4000, 'x') + "\r\n";
    dir.write("events.txt", full);
    // Room for the old line, not for a new one.
    console = std::make_unique<HeadlessProcess>(
        QStringLiteral("prlimit"),
        QStringList{QStringLiteral("--fsize=4020"), QStringLiteral("--"), QStringLiteral(DRAVNIK_BINARY),
                    QStringLiteral("--headless"), QStringLiteral("--workdir"), qPath(dir.path()),
                    QStringLiteral("--settings"), qPath(dir / "s.ini")},
        QProcessEnvironment{});
    ASSERT_FALSE(console->waitForEvent(QStringLiteral("ready"), 30000).isEmpty());
    connectTcp();

    EXPECT_EQ(exchange(tcpPort, report()), QByteArray());
    EXPECT_EQ(panel(3), QStringLiteral("Журнал недоступний!"));
    EXPECT_EQ(dir.read("events.txt"), full);

    dir.write("events.txt", "");
    EXPECT_EQ(exchange(tcpPort, report()), QByteArray("\x06"));
    EXPECT_EQ(panel(3), QString());
}
