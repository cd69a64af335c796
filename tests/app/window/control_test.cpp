#include "app/window/event_table_model.h"
#include "app/window/event_table_view.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTcpSocket>

using namespace dravnik;
using dravnik::testing::WindowTest;

namespace {

const char* const kAutoHint = "Автоматично підключити канал при старті програми";

struct Expected {
    const char* name;
    const char* caption; // button, check box, label or group title; null: not checked
    const char* hint;
    bool enabled;
    bool visible;
};

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

QString captionOf(const QWidget& widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) return group->title();
    return {};
}

} // namespace

TEST_F(WindowTest, ControlsStartWithTheirCaptionsHintsAndStates)
{
    launch(); // before the first tick
    const Expected controls[] = {
        {"CB_CON_TCP", "A", kAutoHint, true, true},
        {"LabelAdrIp", "Адреса:", "Натисність для показу адреси комп'ютера", true, true},
        {"LabelPort", "TCP порт:", "", true, true},
        {"Label3", "UDP порт:", "", true, true},
        {"LabelPortDc09", "DC-09 порт:", "TCP і UDP для комунікаторів SIA DC-09", true, true},
        {"ButtonConnect", "Підключити", "", true, true},
        {"ButtonDisconnect", "Відключити", "", false, true},
        {"sGroupBoxTunes", "TCP/UDP сервер", "", true, true},
        {"sGroupBox2", "COM-port приймач", "", true, true},
        {"CB_CON_COM", "A", kAutoHint, true, true},
        {"Label1", "Порт:", "Device manager", true, true},
        {"ButtonStart", "Старт", "", true, true},
        {"Label2", "Швидкість:", "Device Manager", true, true},
        {"ButtonStop", "Стоп", "", false, true},
        {"sGroupBox3", "Видимість в таблиці подій", "", true, true},
        {"CB_ALARMS", "1 - Тривоги", "", true, true},
        {"CB_BYPASSES_DISABLES", "5 - Обходи", "", true, true},
        {"CB_TEST_MISC", "6 - Тестові", "", true, true},
        {"CB_Sounds", "Видавати звуки", "", true, true},
        {"sButton_OpenTests", "Оновити\nспики тестів", "", true, true},
        {"BT_Save", "Зберегти", "", true, true},
        {"BT_Open", "Відкрити", "", true, true},
        {"GB_RerPort", nullptr, "", true, true}, // the retransmitter adds its counts
        {"CB_CON_RET", "A", kAutoHint, true, true},
        {"Label5", "Порт:", "Device manager", true, true},
        {"RetButtonStart", "Старт", "", true, true},
        {"Label4", "Швидкість:", "Device Manager", true, true},
        {"RetButtonStop", "Стоп", "", false, true},
        {"CB_RetNotTests", "Не транслювати тести (код 602)", "", true, true},
        {"sCheckHeartEn", "", "Дозволити тестові передачі для пультової програми", true, true},
        {"AdvEditPerHeart", nullptr, "Періодичність передачі в мілісекундах", true, true},
        {"CB_Scroll", "Автопрокрутка", "", true, true},
        {"BT_Clear", "Очистити", "Автоматичне видалення з таблиці 2000-ої події", true, true},
        {"sCheckBox_Opros", "Опитати:", "", true, true},
        {"Edit_Opros", nullptr, "", true, true},
        {"sButton1", ">>", "Показати налаштування", true, true},
        {"sGroupBox_ArmDi__", nullptr, "", true, false},
        {"sCheckBox_Arm", "Поставити:", "", true, false},
        {"sCheckBox_VirtKl1off", "Вірт. кл. 1 викл.:", "", true, false},
        {"Edit_UnBlock", nullptr, "", true, false},
    };
    for (const Expected& expected : controls) {
        SCOPED_TRACE(expected.name);
        const QWidget& shown = widget<QWidget>(expected.name);
        if (expected.caption != nullptr) {
            EXPECT_EQ(captionOf(shown), text(expected.caption));
        }
        EXPECT_EQ(shown.toolTip(), text(expected.hint));
        EXPECT_EQ(shown.isEnabled(), expected.enabled);
        EXPECT_EQ(shown.isVisible(), expected.visible);
    }

    EXPECT_TRUE(widget<QGroupBox>("GB_RerPort").title().startsWith(QStringLiteral("COM-port ретранслятор")));

    const std::pair<const char*, bool> checks[] = {
        {"CB_CON_TCP", false}, {"CB_ALARMS", true},      {"CB_SUPERVISORY", true}, {"CB_TROUBLES", true},
        {"CB_OPEN_CLOSE", true}, {"CB_BYPASSES_DISABLES", true}, {"CB_TEST_MISC", false}, {"CB_Sounds", true},
        {"CB_Scroll", true},   {"CB_RetNotTests", false}, {"sCheckHeartEn", false}, {"sCheckBox_Opros", false},
    };
    for (const auto& [name, checked] : checks) {
        EXPECT_EQ(widget<QCheckBox>(name).isChecked(), checked) << name;
    }

    const std::pair<const char*, const char*> edits[] = {
        {"AdvMaskEdit_IP_ADR", "0.0.0.0"}, {"AdvEdit_PortServer", "5555"}, {"EDIT_PORT_UDP", "9999"},
        {"EDIT_PORT_DC09", "50001"},       {"AdvEditPerHeart", "11234"}, {"Edit_Opros", ""},
    };
    for (const auto& [name, value] : edits) {
        EXPECT_EQ(widget<QLineEdit>(name).text(), text(value)) << name;
    }
    EXPECT_EQ(widget<QLineEdit>("AdvEditPerHeart").maxLength(), 5);
    EXPECT_EQ(widget<QLineEdit>("Edit_Arm").maxLength(), 4);
    for (const char* list : {"cbBaudRate", "cbRetBaudRate"}) {
        EXPECT_EQ(widget<QComboBox>(list).count(), 15) << list;
        EXPECT_EQ(widget<QComboBox>(list).currentText(), QStringLiteral("115200")) << list;
    }

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Dravnik | Дравнік"));
    const QStringList notes = widget<QPlainTextEdit>("AboutMemo").toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(notes.size(), 27); // 26 lines, each with its line break
    EXPECT_EQ(notes.front(), QStringLiteral("Поле для запису даних про об'єкти. Наприклад:"));
    EXPECT_EQ(notes.at(24), QStringLiteral("повідомлення про відсутність зв'язку. Період вводиться в хвилинах, з "
                                           "урахуванням точності - 1 хв.! Також, там можна прописати адреси "
                                           "розміщення об'єктів."));

    const char* const panels[] = {"", "00.00.00 00:00:00", "", ""};
    const int widths[] = {400, 300, 200, 50};
    for (int i = 0; i < 4; ++i) {
        const auto& panel = widget<QLabel>(QStringLiteral("StatusBar1.Panel%1").arg(i).toUtf8().constData());
        EXPECT_EQ(panel.text(), text(panels[i])) << i;
        EXPECT_EQ(panel.width(), widths[i]) << i;
    }
}

TEST_F(WindowTest, AreasHaveTheirDesignedSizes)
{
    start();
    const app::EventTableView& table = window->table();
    EXPECT_EQ(window->size(), QSize(1001, 653));
    // The settings panel is as designed or as wide as its rows need, so that
    // none is cut; the table has the rest.
    const int panelWidth = widget<QWidget>("sGroupBoxTunes").width();
    EXPECT_GE(panelWidth, 234);
    EXPECT_EQ(table.size(), QSize(1001 - panelWidth, 505));
    EXPECT_EQ(widget<QWidget>("sGroupBox5").height(), 57);
    EXPECT_EQ(widget<QWidget>("AboutMemo").height(), 52);
    EXPECT_EQ(window->statusBar()->height(), 29);

    const int widths[] = {120, 50, 48, 260, 48, 60, 520};
    const char* const headers[] = {"Дата/Час", "Порт", "Об`єкт", "Подія", "Група", "Зон/Кор",
                                   "                      Адреса"};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(table.columnWidth(column), widths[column]) << column;
        EXPECT_EQ(table.model()->headerData(column, Qt::Horizontal).toString(), text(headers[column])) << column;
    }
    EXPECT_EQ(table.rowHeight(0), 22);
    EXPECT_EQ(table.horizontalHeader()->height(), 22);
    EXPECT_TRUE(table.horizontalHeader()->font().bold());
    EXPECT_EQ(table.model()->rowCount(), 1); // the empty row
}

TEST_F(WindowTest, ServersStartFromTheFieldsAndAReportShowsAsARedRow)
{
    dir.write("Objects.txt", "@1234  \xCA\xE8\xBF\xE2, \xE2\xF3\xEB. \xD5\xF0\xE5\xF9\xE0\xF2\xE8\xEA 1\r\n");
    start();
    const quint16 tcpPort = dravnik::testing::freeTcpPort();
    QTest::keyClick(&widget<QLineEdit>("AdvEdit_PortServer"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&widget<QLineEdit>("AdvEdit_PortServer"), QString::number(tcpPort));
    QTest::keyClick(&widget<QLineEdit>("EDIT_PORT_UDP"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&widget<QLineEdit>("EDIT_PORT_UDP"), QString::number(dravnik::testing::freeUdpPort()));
    QTest::keyClick(&widget<QLineEdit>("EDIT_PORT_DC09"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&widget<QLineEdit>("EDIT_PORT_DC09"), QString::number(dravnik::testing::freeTcpAndUdpPort()));
    EXPECT_EQ(desk->controls().at("AdvEdit_PortServer").text, std::to_string(tcpPort));

    QTest::mouseClick(&widget<QPushButton>("ButtonConnect"), Qt::LeftButton);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;
    const std::pair<const char*, bool> running[] = {
        {"ButtonConnect", false}, {"ButtonDisconnect", true}, {"AdvMaskEdit_IP_ADR", false},
        {"AdvEdit_PortServer", false}, {"EDIT_PORT_UDP", false}, {"EDIT_PORT_DC09", false},
    };
    for (const auto& [name, enabled] : running) {
        EXPECT_EQ(widget<QWidget>(name).isEnabled(), enabled) << name;
    }

    QTcpSocket panel;
    panel.connectToHost(QHostAddress::LocalHost, tcpPort);
    ASSERT_TRUE(panel.waitForConnected(10000));
    panel.write(QByteArray("5011 181234E13001003") + '\x14');
    QByteArray reply;
    ASSERT_TRUE(dravnik::testing::waitFor([&] { reply += panel.readAll(); return !reply.isEmpty(); }));
    EXPECT_EQ(reply, QByteArray(1, '\x06'));

    const QAbstractItemModel& model = *window->table().model();
    ASSERT_EQ(model.rowCount(), 2);
    const char* const cells[] = {"09.12.25 18:30:05", "TCP", "1234", "E130: Тривога в зоні", "01", "003",
                                 "Київ, вул. Хрещатик 1"};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(model.index(0, column).data().toString(), text(cells[column])) << column;
        const auto alignment = model.index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(alignment.testFlag(Qt::AlignHCenter), column != 3 && column != 6) << column;
    }
    EXPECT_EQ(model.index(0, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    // The bar and the auto-scroll (the empty row current) follow a frame later.
    EXPECT_TRUE(dravnik::testing::waitFor([&] {
        return widget<QLabel>("StatusBar1.Panel0").text() ==
               QStringLiteral("Показано подій: 1, за добу: 1 (09.12.25 18:30:05)");
    }));
    EXPECT_TRUE(dravnik::testing::waitFor([&] { return window->table().currentIndex().row() == 1; }));

    QTest::mouseClick(&widget<QPushButton>("ButtonDisconnect"), Qt::LeftButton);
    for (const auto& [name, enabled] : running) {
        EXPECT_EQ(widget<QWidget>(name).isEnabled(), !enabled) << name;
    }
}

TEST_F(WindowTest, AJournalThatCannotBeWrittenIsReadInFull)
{
    std::filesystem::remove(dir / "events.txt");
    start();
    const QLabel& panel = widget<QLabel>("StatusBar1.Panel3");
    ASSERT_EQ(panel.text(), QStringLiteral("Журнал недоступний!"));
    QFont bold = panel.font();
    bold.setBold(true);
    EXPECT_GE(panel.contentsRect().width(), QFontMetrics(bold).horizontalAdvance(panel.text()));
}

TEST_F(WindowTest, TheFirstTickChangesCaptionAndClock)
{
    start();
    ASSERT_TRUE(dravnik::testing::waitFor([&] { return window->windowTitle() != QStringLiteral("Dravnik | Дравнік"); }));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Dravnik | Дравнік (v:4.6).  Наш сайт: ")));
    EXPECT_TRUE(dravnik::testing::waitFor(
        [&] { return widget<QLabel>("StatusBar1.Panel1").text() == QStringLiteral("09.12.25   18:30:05"); }));
    EXPECT_EQ(widget<QLabel>("StatusBar1.Panel2").text(), QStringLiteral("З`єднань: 0"));
}

TEST_F(WindowTest, OperatorEditsReachTheDesk)
{
    start();
    QTest::mouseClick(&widget<QCheckBox>("CB_TEST_MISC"), Qt::LeftButton);
    EXPECT_TRUE(desk->controls().at("CB_TEST_MISC").checked);
    widget<QComboBox>("cbBaudRate").setCurrentIndex(6);
    EXPECT_EQ(desk->controls().at("cbBaudRate").itemIndex, 6);

    // Five characters at most; the field stays as the desk holds it.
    QLineEdit& period = widget<QLineEdit>("AdvEditPerHeart");
    QTest::keyClicks(&period, QStringLiteral("9"));
    EXPECT_EQ(desk->controls().at("AdvEditPerHeart").text, "11234");
    period.setText(QString());
    QTest::keyClicks(&period, QStringLiteral("750"));
    EXPECT_EQ(desk->controls().at("AdvEditPerHeart").text, "750");

    // The notes go to the desk line by line, as a table file keeps them.
    auto& notes = widget<QPlainTextEdit>("AboutMemo");
    notes.setPlainText(QString());
    type(notes, QStringLiteral("1204 - магазин"));
    QTest::keyClick(&notes, Qt::Key_Return);
    type(notes, QStringLiteral("ключі в сусіда"));
    EXPECT_EQ(desk->controls().at("AboutMemo").items, (std::vector<std::string>{"1204 - магазин", "ключі в сусіда"}));
    EXPECT_EQ(notes.toPlainText(), QStringLiteral("1204 - магазин\nключі в сусіда"));
}

TEST_F(WindowTest, ClosingAsksTheDeskAndKeepsThePlaceTheWindowWasMovedTo)
{
    start();
    window->move(40, 30);
    EXPECT_EQ(desk->position().left, 40);
    EXPECT_EQ(desk->position().top, 30);

    QSignalSpy accepted(window.get(), &app::MainWindow::closeAccepted);
    dialogs.answers = {false};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_EQ(dialogs.confirmations, std::vector<std::string>{"Дійсно бажаєте вийти ?"});

    EXPECT_TRUE(window->close());
    EXPECT_EQ(accepted.count(), 1);
    QSettings stored(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("MainForm.Left")).toInt(), 40);
    EXPECT_EQ(stored.value(QStringLiteral("MainForm.Top")).toInt(), 30);
}

TEST_F(WindowTest, AStoredPlaceOnAScreenWinsElseTheWindowIsCentred)
{
    storeSetting("MainForm.Left", 12);
    storeSetting("MainForm.Top", 34);
    start();
    EXPECT_EQ(window->pos(), QPoint(12, 34));
    window.reset();
    desk.reset();

    // A place on a screen since removed: the window comes back within reach.
    storeSetting("MainForm.Left", 5000);
    start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->pos())) << window->pos().x() << "," << window->pos().y();
}
