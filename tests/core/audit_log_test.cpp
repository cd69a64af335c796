#include "core/audit_log.h"
#include "core/durable_file.h"
#include "core/text_lines.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace dravnik::core;
using dravnik::testing::TempDir;

namespace {

AuditEntry entry(int minute, std::string name, std::string details)
{
    return {{2025, 12, 9, 18, minute, 0}, std::move(name), "Підтвердження", std::move(details)};
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

class AuditLogTest : public ::testing::Test {
protected:
    AuditLogTest() { std::filesystem::create_directory(dir / "History"); }

    // Four lines: two moved to the day file at noon, two after it.
    void writeTwoDays()
    {
        log.append({entry(1, "Іван", "рядок 1"), entry(2, "Іван", "рядок 2")});
        log.moveToHistory("09.12.25");
        log.append(entry(3, "Марія", "рядок 3"));
        AuditLog(dir.path()).append(entry(4, "", "рядок 4")); // another writer, the command line say
    }

    AuditCheck check() const { return verifyAuditLog(dir.path()); }

    TempDir dir;
    AuditLog log{dir.path()};
};

} // namespace

TEST(AuditLine, TheChainIsSha256OfThePreviousValueAndTheLinesFields)
{
    // Values an auditor can recompute: printf '%s%s' PREVIOUS FIELDS | sha256sum (fields in Windows-1251).
    const std::string first = composeAuditLine({{2025, 12, 9, 18, 31, 0}, "Іван Петренко", "Підтвердження",
                                                "рядок 3: 09.12.25 18:30:05 TCP: 5555->E130->01->003"},
                                               kAuditChainStart);
    EXPECT_EQ(first, "09.12.25 18:31:00\t\xB2\xE2\xE0\xED \xCF\xE5\xF2\xF0\xE5\xED\xEA\xEE\t"
                     "\xCF\xB3\xE4\xF2\xE2\xE5\xF0\xE4\xE6\xE5\xED\xED\xFF\t"
                     "\xF0\xFF\xE4\xEE\xEA 3: 09.12.25 18:30:05 TCP: 5555->E130->01->003\t"
                     "632a6933fdd1239ab8cd53fc8b8820a12ccb0a8ca89ca142558c9adeaddaf500");
    const std::string second = composeAuditLine(
        {{2025, 12, 9, 18, 32, 0}, "", "Оператори", "додано «Марія», роль operator (командний рядок)"},
        "632a6933fdd1239ab8cd53fc8b8820a12ccb0a8ca89ca142558c9adeaddaf500");
    EXPECT_TRUE(second.starts_with("09.12.25 18:32:00\t-\t")) << "nobody is \"-\"";
    EXPECT_TRUE(second.ends_with("\t300e7e47fd2c477684202c976c12d38d8ec5626d4a7116d4130cabd92bd1e0c0"));

    // Whatever a text holds, the line stays one line of five fields.
    const std::string odd = composeAuditLine({{2025, 12, 9, 18, 33, 0}, "a\tb", "x\r\ny", "one\ttwo\nthree\x7F"},
                                             kAuditChainStart);
    EXPECT_EQ(splitLines(odd).size(), 1u);
    const auto parts = splitAuditLine(odd);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->fields, "09.12.25 18:33:00\ta b\tx  y\tone two three ");
    EXPECT_EQ(parts->chain, auditChainValue(kAuditChainStart, parts->fields));

    for (const std::string& bad : {std::string(), std::string("09.12.25 18:33:00\t-\tx\ty"),
                                  odd.substr(0, odd.size() - 1), odd + "0", "32" + odd.substr(2),
                                  odd.substr(0, odd.size() - 64) + std::string(64, 'A')}) {
        EXPECT_FALSE(splitAuditLine(bad)) << bad;
    }
}

TEST_F(AuditLogTest, OneChainAcrossTheNoonMoveAndSeveralWriters)
{
    log.append(std::vector<AuditEntry>{}); // nothing to record makes no file
    EXPECT_FALSE(std::filesystem::exists(dir / "Audit.txt"));
    EXPECT_EQ(check().linesChecked, 0);
    EXPECT_TRUE(check().intact);

    writeTwoDays();
    const std::vector<std::string> day = splitLines(dir.read("History/09.12.25.audit.txt"));
    const std::vector<std::string> today = splitLines(dir.read("Audit.txt"));
    ASSERT_EQ(day.size(), 2u);
    ASSERT_EQ(today.size(), 2u);
    EXPECT_TRUE(dir.read("Audit.txt").ends_with("\r\n"));
    // The first line after noon chains from the last line moved.
    const auto lastMoved = splitAuditLine(day[1]);
    const auto firstToday = splitAuditLine(today[0]);
    EXPECT_EQ(firstToday->chain, auditChainValue(lastMoved->chain, firstToday->fields));
    EXPECT_TRUE(today[1].starts_with("09.12.25 18:04:00\t-\t"));

    const AuditCheck result = check();
    EXPECT_TRUE(result.intact) << result.firstBroken;
    EXPECT_EQ(result.linesChecked, 4);

    // With Audit.txt gone as well as emptied, the chain goes on from the history.
    log.moveToHistory("10.12.25");
    std::filesystem::remove(dir / "Audit.txt");
    log.append(entry(5, "Іван", "рядок 5"));
    EXPECT_TRUE(check().intact) << check().firstBroken;
    EXPECT_EQ(check().linesChecked, 5);
}

TEST_F(AuditLogTest, AnyChangeBreaksTheChainAtItsLine)
{
    writeTwoDays();
    const std::string day = dir.read("History/09.12.25.audit.txt");
    const std::string today = dir.read("Audit.txt");
    const std::vector<std::string> dayLines = splitLines(day);
    const std::vector<std::string> todayLines = splitLines(today);

    std::string oneCharacter = today;
    oneCharacter[oneCharacter.find("18:03") + 4] = '8'; // the time of the first line
    std::string chainEdited = day;
    chainEdited[dayLines[0].size() - 1] = chainEdited[dayLines[0].size() - 1] == 'a' ? 'b' : 'a';
    const std::string afterNoonMissing = joined({todayLines[1]});

    struct Case {
        const char* what;
        const char* file;
        std::string content;
        const char* broken;
    };
    const Case cases[] = {
        {"one character changed", "Audit.txt", oneCharacter, "Audit.txt, рядок 1"},
        {"a chain value edited", "History/09.12.25.audit.txt", chainEdited, "History/09.12.25.audit.txt, рядок 1"},
        {"a line removed", "History/09.12.25.audit.txt", joined({dayLines[1]}), "History/09.12.25.audit.txt, рядок 1"},
        {"the first line after noon removed", "Audit.txt", afterNoonMissing, "Audit.txt, рядок 1"},
        {"two lines swapped", "Audit.txt", joined({todayLines[1], todayLines[0]}), "Audit.txt, рядок 1"},
        {"a blank line put in", "Audit.txt", joined({todayLines[0], "", todayLines[1]}), "Audit.txt, рядок 2"},
        {"a line made up", "Audit.txt", today + "09.12.25 18:05:00\t-\tВхід\t\t" + std::string(64, '0') + "\r\n",
         "Audit.txt, рядок 3"},
        {"the day file removed", "History/09.12.25.audit.txt", "", "Audit.txt, рядок 1"},
    };
    for (const Case& c : cases) {
        if (c.content.empty()) {
            std::filesystem::remove(dir / c.file);
        } else {
            dir.write(c.file, c.content);
        }
        const AuditCheck result = check();
        EXPECT_FALSE(result.intact) << c.what;
        EXPECT_EQ(result.firstBroken, c.broken) << c.what;
        dir.write("History/09.12.25.audit.txt", day);
        dir.write("Audit.txt", today);
        ASSERT_TRUE(check().intact) << c.what;
    }

    // An older day's file taken away breaks the chain where the next day begins.
    std::filesystem::rename(dir / "History/09.12.25.audit.txt", dir / "History/08.12.25.audit.txt");
    log.moveToHistory("09.12.25");
    ASSERT_TRUE(check().intact);
    std::filesystem::remove(dir / "History/08.12.25.audit.txt");
    EXPECT_EQ(check().firstBroken, "History/09.12.25.audit.txt, рядок 1");
    EXPECT_EQ(check().linesChecked, 0);
}

TEST_F(AuditLogTest, TheNoonMoveAddsToTheDayFileAndNeverCopiesALineTwice)
{
    log.append({entry(1, "Іван", "рядок 1"), entry(2, "Іван", "рядок 2")});
    log.moveToHistory("09.12.25");
    log.append(entry(3, "Іван", "рядок 3"));
    const std::string waiting = dir.read("Audit.txt");

    // A move cut short after its copy: the day file has the lines, Audit.txt still too.
    log.moveToHistory("09.12.25");
    const std::string moved = dir.read("History/09.12.25.audit.txt");
    dir.write("Audit.txt", waiting);
    log.append(entry(4, "Іван", "рядок 4"));
    log.moveToHistory("10.12.25");

    EXPECT_EQ(dir.read("History/09.12.25.audit.txt"), moved);
    EXPECT_EQ(splitLines(dir.read("History/10.12.25.audit.txt")).size(), 1u) << "only the line not moved before";
    EXPECT_EQ(dir.read("Audit.txt"), "");
    EXPECT_TRUE(check().intact) << check().firstBroken;
    EXPECT_EQ(check().linesChecked, 4);
}

TEST_F(AuditLogTest, ALogThatCannotBeWrittenIsAnError)
{
    std::filesystem::create_directory(dir / "Audit.txt");
    EXPECT_THROW(log.append(entry(1, "Іван", "рядок 1")), FileError);
    std::filesystem::remove(dir / "Audit.txt");

    // The day's lines stay where they are when the history cannot take them.
    log.append(entry(1, "Іван", "рядок 1"));
    const std::string lines = dir.read("Audit.txt");
    std::filesystem::create_directory(dir / "History/09.12.25.audit.txt");
    EXPECT_THROW(log.moveToHistory("09.12.25"), FileError);
    EXPECT_EQ(dir.read("Audit.txt"), lines);

    // A day file that cannot be read breaks the check there (and waits for no writer).
    std::filesystem::remove(dir / "History/09.12.25.audit.txt");
    ASSERT_EQ(::mkfifo((dir / "History/09.12.25.audit.txt").c_str(), 0600), 0);
    const AuditCheck result = check();
    EXPECT_FALSE(result.intact);
    EXPECT_TRUE(result.firstBroken.starts_with("History/09.12.25.audit.txt: ")) << result.firstBroken;
}
