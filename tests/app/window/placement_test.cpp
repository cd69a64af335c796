#include "window_fixture.h"

#include <QScreen>

#include <algorithm>

using dravnik::testing::WindowTest;

// Run once per screen size: the offscreen platform takes its screen from a
// configuration file (see the CMake file).
TEST_F(WindowTest, TheFirstStartOpensCentredOrWithItsCornerOnASmallScreen)
{
    const struct {
        QSize screen;
        QPoint place; // the 1017 by 691 window centred, or at the corner
    } cases[] = {
        {{1366, 768}, {174, 38}},
        {{1920, 1080}, {451, 194}},
        {{800, 600}, {0, 0}},
    };
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The platform's own default is one of the sizes: make sure the file was read.
    ASSERT_EQ(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()), qEnvironmentVariable("DRAVNIK_SCREEN"));
    const auto found = std::find_if(std::begin(cases), std::end(cases), [&](const auto& c) { return c.screen == screen; });
    ASSERT_NE(found, std::end(cases));

    start();
    EXPECT_EQ(window->pos(), found->place);
    EXPECT_EQ(desk->position().left, found->place.x());
    EXPECT_EQ(desk->position().top, found->place.y());
    EXPECT_TRUE(desk->position().known);
}
