#include "app/window/main_window.h"

#include "app/window/app_icon.h"
#include "app/window/card_panel.h"
#include "app/window/control_binding.h"
#include "app/window/desk_font.h"
#include "app/window/event_table_model.h"
#include "app/window/event_table_view.h"
#include "app/window/history_dialog.h"
#include "app/window/operator_button.h"
#include "app/window/operators_dialog.h"
#include "app/window/repaint_pace.h"
#include "app/window/report_dialog.h"
#include "app/window/shortcut_filter.h"
#include "app/window/sign_in_dialog.h"
#include "app/window/status_panels.h"
#include "app/window/tray_keeper.h"
#include "app/window/window_areas.h"
#include "core/decoder_controls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace dravnik::app {
namespace {

// The designed client area; with the usual frame the outer size is 1017 by 691.
constexpr QSize kClientSize(1001, 653);
constexpr QSize kOuterSize(1017, 691);
constexpr int kNotesHeight = 52;
constexpr int kSplitterHandle = 10;
// What the table needs beside the card: its date, port, object and event columns.
constexpr int kTableRoom = 640;

SignInPlace deskSignIn(Desk& desk)
{
    return {[&desk] {
                std::vector<std::string> names;
                for (const core::OperatorAccount& account : desk.operators().operators().accounts()) {
                    names.push_back(account.name);
                }
                return names;
            },
            [&desk] { return desk.operators().operatorName(); },
            [&desk](const std::string& name, std::string password, std::function<void(const std::string&)> done) {
                desk.signIn(name, std::move(password), std::move(done));
            }};
}

} // namespace

MainWindow::MainWindow(Desk& desk, std::function<bool()> trayAvailable)
    : m_desk(desk), m_bind(new ControlBinding(desk, this)),
      m_model(new EventTableModel(desk.table(), QApplication::palette(), this)), m_table(new EventTableView),
      m_tray(new TrayKeeper(*this, appIcon(),
                            trayAvailable ? std::move(trayAvailable) : &QSystemTrayIcon::isSystemTrayAvailable)),
      m_signIn(new SignInDialog(deskSignIn(desk), this)),
      m_operatorButton(new OperatorButton(desk, [this] { offerSignIn(); }, [this] { openOperators(); })),
      m_card(new CardPanel(desk, [this](const std::function<void()>& action) { tryOnDesk(action); }))
{
    setObjectName(QStringLiteral("MainForm"));
    setFont(deskFont());
    setWindowIcon(appIcon());
    m_bind->caption(this, "MainForm");

    m_table->setObjectName(QStringLiteral("SG"));
    m_table->setModel(m_model);
    connect(m_model, &EventTableModel::currentRowChanged, m_table, &EventTableView::followRow);
    connect(m_table, &EventTableView::acknowledgeRequested, this,
            [this](int row) { tryOnDesk([this, row] { m_desk.acknowledgeRow(row + 1); }); });
    // The newest row is filled before the table grows; the card hears of it once it is there.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first) {
        m_card->rowAdded(first);
    });
    // A waiting alarm the operator picks shows its card; other rows leave the card as it is.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (m_desk.planOf(index.row() + 1)) {
            m_card->showRow(index.row() + 1);
        }
    });

    // The desk may outlive the window.
    desk.alarms().started.connect([window = QPointer<MainWindow>(this)] {
        if (window && !window->m_comingToOperator) {
            window->m_comingToOperator = true;
            QTimer::singleShot(0, window, [window] {
                window->m_comingToOperator = false;
                window->m_card->alarmStarted();
                window->comeToOperator();
            });
        }
    });

    desk.alarms().settled.connect([window = QPointer<MainWindow>(this)] {
        if (window) {
            QTimer::singleShot(0, window, [window] { window->m_card->acknowledged(); });
        }
    });

    setCentralWidget(buildCentralArea());
    // The command group (Ctrl+T) needs more than the designed width.
    findChild<QWidget*>(QStringLiteral("sGroupBox_ArmDi__"))->installEventFilter(this);
    m_card->installEventFilter(this);
    bindStatusPanels(*statusBar(), desk.statusBar());
    new RepaintPace(*this);
    qApp->installEventFilter(
        new ShortcutFilter(*this, [this](std::string_view key) { tryOnDesk([this, key] { m_desk.key(key); }); }));
    resize(kClientSize);
}

QWidget* MainWindow::buildCentralArea()
{
    auto* top = new QWidget;
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // No gap between table and panel: hiding the panel gives the table its full width.
    auto* tableRow = new QHBoxLayout;
    tableRow->setSpacing(0);
    tableRow->addWidget(m_table, 1);
    tableRow->addWidget(m_card);
    tableRow->addWidget(buildSettingsPanel(*m_bind));
    column->addLayout(tableRow, 1);
    column->addWidget(buildBottomBar(*m_bind, historyButton(), reportButton(), m_operatorButton));

    QPlainTextEdit* notes = m_bind->notes("AboutMemo");
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes->setMinimumHeight(kNotesHeight / 2);
    QPalette white = notes->palette();
    white.setColor(QPalette::Base, Qt::white);
    notes->setPalette(white);

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("sSplitter3"));
    m_splitter->setHandleWidth(kSplitterHandle);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(top);
    m_splitter->addWidget(notes);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    return m_splitter;
}

QPushButton* MainWindow::historyButton()
{
    auto* button = new QPushButton(QStringLiteral("Історія"));
    button->setObjectName(QStringLiteral("historyButton"));
    button->setToolTip(QStringLiteral("Пошук подій у журналі й архіві (Ctrl+I)"));
    button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, &MainWindow::openHistory);
    return button;
}

QPushButton* MainWindow::reportButton()
{
    auto* button = new QPushButton(QStringLiteral("Звіт"));
    button->setObjectName(QStringLiteral("reportButton"));
    button->setToolTip(QStringLiteral("Звіт за період: тривоги, час підтвердження, втрати зв’язку (Ctrl+R)"));
    button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, &MainWindow::openReport);
    return button;
}

void MainWindow::tryOnDesk(const std::function<void()>& action)
{
    try {
        action();
    } catch (const OperatorRefused& refused) {
        m_desk.dialogs().message(refused.what(), core::MessageKind::Error);
    }
}

void MainWindow::offerSignIn()
{
    if (m_desk.operators().operatorsDefined()) {
        m_signIn->offer();
    }
}

void MainWindow::openOperators()
{
    if (m_operators == nullptr) {
        m_operators = new OperatorsDialog(m_desk, this);
    }
    m_operators->showList();
    m_operators->show();
    m_operators->raise();
}

void MainWindow::openHistory()
{
    try {
        m_desk.check(core::OperatorAction::History, "пошук");
    } catch (const OperatorRefused& refused) {
        m_desk.dialogs().message(refused.what(), core::MessageKind::Error);
        return;
    }
    if (m_history == nullptr) {
        HistoryDialog::Setup setup{m_desk.dialogs(), m_desk.clock(), std::filesystem::current_path(), {},
                                   [this](const std::string& details) {
                                       m_desk.permit(core::OperatorAction::History,
                                                     core::audit_action::kHistoryExported, details);
                                   }};
        for (std::size_t i = 0; i < setup.kinds.size(); ++i) {
            const core::Control& box = m_desk.controls().at(core::kCategoryControls[i]);
            setup.kinds[i] = {box.caption, box.checked};
        }
        m_history = new HistoryDialog(std::move(setup), this);
    }
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

void MainWindow::openReport()
{
    try {
        m_desk.check(core::OperatorAction::History, "звіт");
    } catch (const OperatorRefused& refused) {
        m_desk.dialogs().message(refused.what(), core::MessageKind::Error);
        return;
    }
    if (m_report == nullptr) {
        m_report = new ReportDialog({m_desk.dialogs(), m_desk.clock(), std::filesystem::current_path(),
                                     [this](const std::string& details) {
                                         m_desk.permit(core::OperatorAction::History,
                                                       core::audit_action::kReportSaved, details);
                                     }},
                                    this);
    }
    m_report->show();
    m_report->raise();
    m_report->activateWindow();
}

void MainWindow::comeToOperator()
{
    if (!m_desk.controls().at("CB_RaiseOnAlarm").checked) {
        return;
    }
    if (isHidden() || isMinimized()) {
        m_tray->restore();
    } else {
        raise();
        activateWindow();
    }
    QApplication::alert(this);
}

void MainWindow::start()
{
    for (int column = 0; column < core::kColumnCount; ++column) {
        m_table->setColumnWidth(column, m_desk.table().columnWidth(column));
    }
    const int centralHeight = kClientSize.height() - statusBar()->height();
    m_splitter->setSizes({centralHeight - kSplitterHandle - kNotesHeight, kNotesHeight});
    placeOnScreen();
    if (m_desk.startsInTray()) {
        m_tray->setMinimiseToTray(true);
    }
    // Hidden only where a tray can bring it back: a window that starts
    // minimised or hidden without one may never be mapped at all.
    if (m_desk.startsInTray() && m_tray->available()) {
        m_tray->hideInTray();
    } else {
        show();
        if (!m_desk.operators().signedIn()) {
            offerSignIn();
        }
    }
}

void MainWindow::placeOnScreen()
{
    const WindowPosition stored = m_desk.position();
    // A stored place wins while its title bar is on a screen; a screen since
    // removed must not leave the window out of reach. The first start has
    // no place of its own yet.
    if (stored.known &&
        QGuiApplication::screenAt(QPoint(stored.left + kOuterSize.width() / 2, stored.top + 10)) != nullptr) {
        move(stored.left, stored.top);
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centred; on a screen too small for it, its top-left corner stays on the screen.
        move(std::max(area.left(), area.left() + (area.width() - kOuterSize.width()) / 2),
             std::max(area.top(), area.top() + (area.height() - kOuterSize.height()) / 2));
        // Where it opened is its place until the operator moves it.
        m_desk.position() = {pos().x(), pos().y(), true};
    }
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // A minimised or hidden window has no place the operator chose.
    if (isVisible() && !isMinimized()) {
        m_desk.position() = {pos().x(), pos().y(), true};
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched == m_card) {
        // The card takes its room from the window, not from the table, as far as the screen allows.
        QTimer::singleShot(0, this, [this] {
            if (isMaximized() || isFullScreen() || m_table->width() >= kTableRoom || screen() == nullptr) {
                return;
            }
            const QRect room = screen()->availableGeometry();
            const int frame = frameGeometry().width() - width();
            resize(std::min(width() + kTableRoom - m_table->width(), room.width() - frame), height());
            if (frameGeometry().right() > room.right()) {
                move(std::max(room.left(), room.right() - frameGeometry().width() + 1), y());
            }
        });
    } else if (event->type() == QEvent::Show && watched != this) {
        // Wide enough that no box of the group is cut, once it has its place.
        QTimer::singleShot(0, this, [this] {
            if (const int needed = minimumSizeHint().width(); width() < needed) {
                resize(needed, height());
            }
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_desk.FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT closeAccepted();
}

} // namespace dravnik::app
