#include "core/status_warnings.h"

#include <gtest/gtest.h>

using namespace dravnik::core;

TEST(StatusWarnings, EachSlotKeepsItsPlaceUntilItIsMended)
{
    StatusBar status;
    StatusWarnings warnings(status);
    int changes = 0;
    status.changed.connect([&](int panel, const std::string&) { changes += panel == 3 ? 1 : 0; });

    warnings.set("journal", "Журнал недоступний!");
    warnings.set("receiver", "Приймач мовчить!");
    EXPECT_EQ(status.panel(3), "Журнал недоступний!; Приймач мовчить!");
    warnings.clear("journal");
    EXPECT_EQ(status.panel(3), "Приймач мовчить!");
    warnings.set("journal", "Журнал недоступний!");
    EXPECT_EQ(status.panel(3), "Журнал недоступний!; Приймач мовчить!") << "the journal's slot stays first";
    warnings.clear("receiver");
    warnings.clear("receiver");
    EXPECT_EQ(status.panel(3), "Журнал недоступний!");
    EXPECT_EQ(changes, 5);
}
