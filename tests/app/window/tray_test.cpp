#include "app/window/tray_keeper.h"
#include "window_fixture.h"

using namespace dravnik;
using dravnik::testing::WindowTest;

TEST_F(WindowTest, MinimisingGoesToTheTrayOnlyInTrayModeWithATray)
{
    const struct {
        bool trayMode;
        bool trayThere;
        bool hiddenInTray;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.trayMode) + std::to_string(c.trayThere));
        start([there = c.trayThere] { return there; });
        app::TrayKeeper& tray = window->tray();
        tray.setMinimiseToTray(c.trayMode);
        EXPECT_FALSE(tray.icon().isVisible());

        window->showMinimized();
        if (c.hiddenInTray) {
            ASSERT_TRUE(dravnik::testing::waitFor([&] { return !window->isVisible(); }));
            EXPECT_TRUE(tray.icon().isVisible());
            // A left double-click on the icon brings the window back, not minimised.
            Q_EMIT tray.icon().activated(QSystemTrayIcon::DoubleClick);
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(window->isMinimized());
        } else {
            QTest::qWait(0);
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(window->isMinimized());
        }
        EXPECT_FALSE(tray.icon().isVisible());
        window.reset();
        desk.reset();
    }
}

TEST_F(WindowTest, StartingWithEveryAutoConnectDoneHidesTheWindowOnlyWhereATrayBringsItBack)
{
    for (const bool trayThere : {true, false}) {
        SCOPED_TRACE(trayThere);
        storeSetting("CB_CON_TCP.Checked", true);
        storeSetting("AdvEdit_PortServer.Text", QString::number(dravnik::testing::freeTcpPort()));
        storeSetting("EDIT_PORT_UDP.Text", QString::number(dravnik::testing::freeUdpPort()));
        storeSetting("EDIT_PORT_DC09.Text", QString::number(dravnik::testing::freeTcpAndUdpPort()));
        launch([trayThere] { return trayThere; });
        ASSERT_TRUE(desk->startsInTray());
        EXPECT_EQ(window->isVisible(), !trayThere);
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(window->tray().icon().isVisible(), trayThere);
        EXPECT_TRUE(window->tray().minimiseToTray());
        window.reset();
        desk.reset();
    }
}
