#include "console_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class SenderTest : public dravnik::testing::ConsoleTest {
protected:
    SenderTest() { dir.write("events.txt", ""); }
};

} // namespace

TEST_F(SenderTest, KeysAndPasswordsOpenToOthersAreNamedAtStartAndTheSettingsBecomePrivate)
{
    dir.write("s.ini", "[General]\nCB_Sounds.Checked=false\n");
    dir.write("SiaKeys.txt", "; the installer's keys\r\n");
    for (const char* file : {"s.ini", "SiaKeys.txt"}) {
        std::filesystem::permissions(dir / file, std::filesystem::perms(0644));
    }
    start();
    EXPECT_EQ(panel(3), QStringLiteral("Ключі й паролі відкриті іншим: %1, SiaKeys.txt (chmod 600)")
                            .arg(dravnik::testing::qPath(dir / "s.ini")));
    EXPECT_EQ(console->get(QStringLiteral("CB_Sounds.Checked")), QJsonValue(false)) << "the console runs as ever";
    console->send(QStringLiteral("quit"));
    ASSERT_EQ(console->waitForExit(), 0);
    EXPECT_EQ(std::filesystem::status(dir / "s.ini").permissions(), std::filesystem::perms(0600));

    start();
    EXPECT_EQ(panel(3), QStringLiteral("Ключі й паролі відкриті іншим: SiaKeys.txt (chmod 600)"));
    console->send(QStringLiteral("quit"));
    ASSERT_EQ(console->waitForExit(), 0);
    std::filesystem::permissions(dir / "SiaKeys.txt", std::filesystem::perms(0600));
    start();
    EXPECT_EQ(panel(3), QString());
}
