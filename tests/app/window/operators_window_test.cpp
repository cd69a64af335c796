#include "core/operators.h"
#include "core/password_hash.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace dravnik;
using dravnik::testing::waitFor;
using dravnik::testing::WindowTest;

TEST_F(WindowTest, WithOperatorsDefinedTheSignInIsOfferedAtStartAndOnlyTheRightPasswordGetsIn)
{
    core::OperatorList list;
    // The least cost the hash allows: the test is about the dialog, not the hash.
    ASSERT_EQ(list.add({"Іван Петренко", core::Role::Admin, core::hashPassword("правильний", {1, 8192})}), "");
    list.save(dir / "Operators.txt");
    start();

    auto& dialog = widget<QDialog>("SignInDialog");
    ASSERT_TRUE(waitFor([&] { return dialog.isVisible(); }));
    auto& name = widget<QComboBox>("signInName");
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(name.itemText(0), QStringLiteral("Іван Петренко"));
    auto& password = widget<QLineEdit>("signInPassword");
    EXPECT_EQ(password.echoMode(), QLineEdit::Password);
    auto& state = widget<QLabel>("signInState");
    auto& button = widget<QPushButton>("signInButton");
    EXPECT_EQ(widget<QToolButton>("operatorButton").text(), QStringLiteral("Увійти…"));

    name.setCurrentIndex(0);
    password.setText(QStringLiteral("хибний"));
    button.click();
    EXPECT_TRUE(password.text().isEmpty()) << "a password is never kept in the field";
    ASSERT_TRUE(waitFor([&] { return button.isEnabled(); }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(state.text().isEmpty());
    EXPECT_FALSE(desk->operators().signedIn());

    password.setText(QStringLiteral("правильний"));
    button.click();
    ASSERT_TRUE(waitFor([&] { return !dialog.isVisible(); }));
    ASSERT_TRUE(desk->operators().signedIn());
    EXPECT_EQ(desk->operators().signedIn()->name, "Іван Петренко");
    EXPECT_TRUE(widget<QToolButton>("operatorButton").text().startsWith(QStringLiteral("Іван Петренко (")));
}
