// Allowed.txt and SiaKeys.txt in every state an operator's file can be
// found in: what each lets through, and what the warning panel says.
#include "receivers/sender_gate.h"
#include "receivers/dc09/sia_keys.h"
#include "support/file_states.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace core = dravnik::core;
namespace receivers = dravnik::receivers;
using dravnik::testing::FileState;
using dravnik::testing::fileStates;
using dravnik::testing::TempDir;

namespace {

const std::string kKey(32, 'A');

core::IpAddress address(const char* text) { return core::parseIpAddress(text).value(); }

// Which of a listed and an unlisted sender the gate admits, as "10" etc.
std::string admitted(receivers::SenderGate& gate)
{
    return std::string(1, gate.admits(address("127.0.0.1")) ? '1' : '0') +
           (gate.admits(address("127.0.0.2")) ? '1' : '0');
}

// Whether plain reports of a strict and another account are refused, as "10" etc.
std::string refused(const receivers::SiaKeyFile& keys)
{
    std::string row;
    for (const char* account : {"5555", "1234"}) {
        const auto entry = keys.find(account);
        row += entry && entry->encryptedOnly ? '1' : '0';
    }
    return row;
}

struct Fixture {
    TempDir dir;
    core::StatusBar status;
    core::StatusWarnings warnings{status};
    // The warning panel without the count of refused senders.
    std::string panel() const
    {
        std::string text = status.panel(core::StatusWarnings::kPanel);
        const std::size_t refusals = text.find("Поза Allowed.txt");
        return refusals == std::string::npos ? text : text.substr(0, refusals == 0 ? 0 : refusals - 2);
    }
};

} // namespace

TEST(OperatorFiles, AFileThatCannotBeReadNeverOpensTheDoor)
{
    for (const FileState& state : fileStates()) {
        const std::string problem = state.readable() ? "" : std::string(" не читається (") + state.problem + ")";

        Fixture allowed;
        state.make(allowed.dir / "Allowed.txt", "127.0.0.1 ; the gatehouse\r\n");
        receivers::SenderGate gate{allowed.warnings, allowed.dir / "Allowed.txt"};
        EXPECT_EQ(admitted(gate), state.readable() ? "10" : "00") << state.name;
        EXPECT_EQ(allowed.panel(), state.readable() ? "" : "Allowed.txt" + problem + ": не приймаємо нікого");

        Fixture sia;
        state.make(sia.dir / "SiaKeys.txt", "5555 " + kKey + " !\r\n");
        const receivers::SiaKeyFile keys{sia.warnings, sia.dir / "SiaKeys.txt"};
        EXPECT_EQ(refused(keys), state.readable() ? "10" : "11") << state.name;
        EXPECT_EQ(sia.panel(),
                  state.readable() ? "" : "SiaKeys.txt" + problem + ": незашифровані повідомлення не приймаємо");
    }
}

TEST(OperatorFiles, ABrokenLineKeepsTheLastGoodReadingAndWithoutOneClosesTheDoor)
{
    Fixture f;
    f.dir.write("Allowed.txt", "127.0.0.1\r\n127.0.0.300\r\n; ok\r\n127.0.0.3 panel\r\n");
    receivers::SenderGate gate{f.warnings, f.dir / "Allowed.txt"};
    EXPECT_EQ(admitted(gate), "00") << "a typo closes the door, also to the senders listed right";
    EXPECT_EQ(f.panel(), "Allowed.txt: незрозумілі рядки 2, 4: не приймаємо нікого");

    f.dir.write("Allowed.txt", "127.0.0.1\r\n");
    gate.secondPassed();
    EXPECT_EQ(admitted(gate), "10");
    EXPECT_EQ(f.panel(), "");

    f.dir.write("Allowed.txt", "127.0.0.2\r\n127.0.0.x\r\n");
    gate.secondPassed();
    EXPECT_EQ(admitted(gate), "10") << "the last good list stays in force";
    EXPECT_EQ(f.panel(), "Allowed.txt: незрозумілі рядки 2: діє попередній список");
    std::filesystem::remove(f.dir / "Allowed.txt");
    ::mkfifo((f.dir / "Allowed.txt").c_str(), 0644);
    gate.secondPassed();
    EXPECT_EQ(admitted(gate), "10");
    EXPECT_EQ(f.panel(), "Allowed.txt не читається (не файл): діє попередній список");

    // Removed for good: no list, everyone may report, as without the file.
    std::filesystem::remove(f.dir / "Allowed.txt");
    gate.secondPassed();
    EXPECT_EQ(admitted(gate), "11");

    Fixture s;
    s.dir.write("SiaKeys.txt", "5555 " + kKey + "!\r\n1234 " + kKey + "\r\n");
    receivers::SiaKeyFile keys{s.warnings, s.dir / "SiaKeys.txt"};
    EXPECT_EQ(refused(keys), "10") << "KEY! reads as KEY !";
    EXPECT_EQ(s.panel(), "");
    s.dir.write("SiaKeys.txt", "5555 " + kKey + "\r\n1234 " + kKey + " +\r\n");
    keys.secondPassed();
    EXPECT_EQ(refused(keys), "10") << "the last good keys stay in force";
    EXPECT_EQ(s.panel(), "SiaKeys.txt: незрозумілі рядки 2: діють попередні ключі");

    Fixture n;
    n.dir.write("SiaKeys.txt", "5555 " + kKey + "\r\n1234 " + kKey + " +\r\n");
    const receivers::SiaKeyFile fresh{n.warnings, n.dir / "SiaKeys.txt"};
    EXPECT_EQ(refused(fresh), "11") << "no good reading yet: every account reports only encrypted";
    EXPECT_EQ(fresh.find("5555")->key, std::string(16, '\xAA')) << "the good lines' keys still stand";
    EXPECT_EQ(n.panel(), "SiaKeys.txt: незрозумілі рядки 2: незашифровані повідомлення не приймаємо");
}
