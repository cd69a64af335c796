#include "app/window/shortcut_filter.h"
#include "app/window/event_table_view.h"
#include "support/serial_pty.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

using namespace dravnik;
using dravnik::testing::WindowTest;

TEST(ShortcutKeys, KeysAndModifiersMapToTheDeskKeys)
{
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<std::string_view> expected;
    } cases[] = {
        {Qt::Key_Escape, none, "Escape"},
        {Qt::Key_Escape, ctrl | Qt::ShiftModifier | Qt::AltModifier, "Escape"},
        {Qt::Key_1, ctrl, "Ctrl+1"},
        {Qt::Key_1, ctrl | Qt::KeypadModifier, "Ctrl+1"},
        {Qt::Key_Exclam, ctrl | Qt::ShiftModifier, "Ctrl+1"},
        {Qt::Key_1, ctrl | Qt::AltModifier, "Ctrl+1"},
        {Qt::Key_0, ctrl, "Ctrl+0"},
        {Qt::Key_0, ctrl | Qt::KeypadModifier, "Ctrl+0"},
        {Qt::Key_ParenRight, ctrl | Qt::ShiftModifier, "Ctrl+0"},
        {Qt::Key_T, ctrl, "Ctrl+T"},
        {Qt::Key_T, ctrl | Qt::ShiftModifier | Qt::AltModifier, "Ctrl+T"},
        {Qt::Key_Return, ctrl, "Ctrl+Enter"},
        {Qt::Key_Enter, ctrl | Qt::KeypadModifier, "Ctrl+Enter"},
        {Qt::Key_Return, none, std::nullopt}, // a row's own acknowledgement, the table's to see
        {Qt::Key_1, none, std::nullopt},
        {Qt::Key_T, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_Exclam, ctrl, std::nullopt}, // "!" typed without Shift is another key
        {Qt::Key_2, ctrl, std::nullopt},
        {Qt::Key_End, ctrl | Qt::KeypadModifier, std::nullopt}, // keypad 1 with Num Lock off
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::deskKeyFor(c.key, c.modifiers), c.expected) << c.key << " " << c.modifiers.toInt();
    }
}

TEST_F(WindowTest, EscapeWhileTypingInTheNotesEmptiesTheJournalListAndReachesTheNotes)
{
    dir.write("events.txt", "09.12.25 18:00:00 TCP: 1234->E130->01->003\r\n");
    start();
    ASSERT_EQ(desk->journal().lines().size(), 1U);

    auto& notes = widget<QPlainTextEdit>("AboutMemo");
    int escapesSeen = 0;
    struct Watch final : QObject {
        int& seen;
        explicit Watch(int& counter) : seen(counter) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                ++seen;
            }
            return false;
        }
    } watch(escapesSeen);
    notes.installEventFilter(&watch);
    notes.setFocus();
    ASSERT_TRUE(dravnik::testing::waitFor([&] { return notes.hasFocus(); }));

    notes.moveCursor(QTextCursor::Start);
    type(notes, QStringLiteral("Нотатка "));
    QTest::keyClick(&notes, Qt::Key_Escape);
    type(notes, QStringLiteral("далі"));

    EXPECT_TRUE(desk->journal().lines().empty());
    EXPECT_EQ(escapesSeen, 1);
    EXPECT_TRUE(notes.toPlainText().startsWith(QStringLiteral("Нотатка даліПоле для запису")));
    EXPECT_EQ(desk->controls().at("AboutMemo").items.front(), "Нотатка даліПоле для запису даних про об'єкти. Наприклад:");
}

TEST_F(WindowTest, CtrlDigitsStartAndStopTheReceiverFromAnyControl)
{
    dravnik::testing::PtyPair pty;
    ASSERT_TRUE(pty.ready());
    serialPorts = {pty.a()};
    start();
    ASSERT_EQ(widget<QComboBox>("cbPort").currentText(), QString::fromStdString(pty.a()));
    auto& focused = widget<QLineEdit>("Edit_Opros");
    focused.setFocus();
    ASSERT_TRUE(dravnik::testing::waitFor([&] { return focused.hasFocus(); }));

    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool started;
    } presses[] = {
        {Qt::Key_1, Qt::ControlModifier, true},
        {Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, false},
        {Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_ParenRight, Qt::ControlModifier | Qt::ShiftModifier, false},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.key);
        QTest::keyClick(&focused, press.key, press.modifiers);
        EXPECT_EQ(widget<QPushButton>("ButtonStart").isEnabled(), !press.started);
        EXPECT_EQ(widget<QComboBox>("cbPort").isEnabled(), !press.started);
        EXPECT_EQ(widget<QComboBox>("cbBaudRate").isEnabled(), !press.started);
        EXPECT_EQ(widget<QPushButton>("ButtonStop").isEnabled(), press.started);
    }
    EXPECT_TRUE(dialogs.messages.empty());

    // Stopping a receiver already stopped still runs the stop.
    sounds.played.clear();
    QTest::keyClick(&focused, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(sounds.played, std::vector<core::Sound>{core::Sound::Exclamation});
}

TEST_F(WindowTest, PanelToggleAndCommandGroupKeepTheirShape)
{
    start();
    auto& panel = widget<QWidget>("sGroupBoxTunes");
    auto& toggle = widget<QPushButton>("sButton1");
    const int tableWidth = window->table().width();
    const int panelWidth = panel.width();

    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(dravnik::testing::waitFor([&] { return window->table().width() == tableWidth + panelWidth; }))
        << window->table().width();
    EXPECT_EQ(toggle.text(), QStringLiteral(">>"));
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(dravnik::testing::waitFor([&] { return window->table().width() == tableWidth; }))
        << window->table().width();
    EXPECT_EQ(widget<QLineEdit>("AdvEdit_PortServer").text(), QStringLiteral("5555"));

    const char* const commandWidgets[] = {"sGroupBox_ArmDi__", "sCheckBox_Arm",     "Edit_Arm",
                                          "sCheckBox_DiaArm",  "Edit_DiaArm",       "sCheckBox_VirtKl1off",
                                          "Edit_VirtKl1off",   "sCheckBox_UnCredit", "Edit_Block"};
    for (int press = 0; press < 2; ++press) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : window.get(), Qt::Key_T, Qt::ControlModifier);
        for (const char* name : commandWidgets) {
            EXPECT_TRUE(widget<QWidget>(name).isVisible()) << name << " after press " << press;
        }
    }
    // The window widens to hold the group, no box cut, within a 1366-pixel screen.
    EXPECT_TRUE(dravnik::testing::waitFor([&] {
        return widget<QWidget>("sCheckBox_VirtKl1off").width() >= widget<QWidget>("sCheckBox_VirtKl1off").minimumSizeHint().width();
    }));
    EXPECT_LE(window->width(), 1366);
}
