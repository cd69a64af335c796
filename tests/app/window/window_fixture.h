#pragma once

#include "app/desk.h"
#include "app/qt_settings_store.h"
#include "app/window/main_window.h"
#include "support/event_loop_wait.h"
#include "support/fakes.h"
#include "support/free_ports.h"
#include "support/temp_dir.h"
#include "named_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Failures show text, not code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace dravnik::testing {

// A desk with fakes for clock, boxes and sounds, settings in an INI file and
// its window, in a working folder of its own.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() : m_previous(std::filesystem::current_path())
    {
        dir.write("events.txt", "");
        dir.write("Objects.txt", "");
        std::filesystem::current_path(dir.path());
    }
    ~WindowTest() override
    {
        window.reset();
        desk.reset();
        std::filesystem::current_path(m_previous);
    }

    // The program's start: desk, window, start sequence, shown (or not),
    // and the window active as the operator's would be.
    void start(std::function<bool()> trayAvailable = [] { return false; })
    {
        launch(std::move(trayAvailable));
        if (window->isVisible()) {
            window->activateWindow();
            ASSERT_TRUE(waitFor([this] { return window->isActiveWindow(); }));
        }
        // Layouts settle in steps (the settings panel fits its rows once the
        // window's font reached them); the operator's first look is after that.
        for (int step = 0; step < 4; ++step) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }

    // The start without running the event loop: no timer has ticked yet.
    void launch(std::function<bool()> trayAvailable = [] { return false; })
    {
        settings = std::make_unique<app::QtSettingsStore>(QStringLiteral("dravnik-test"),
                                                          QString::fromStdString((dir / "settings.ini").string()));
        desk = std::make_unique<app::Desk>(
            app::Desk::Environment{clock, dialogs, sounds, *settings, serialPorts, dir.path(), {}});
        window = std::make_unique<app::MainWindow>(*desk, std::move(trayAvailable));
        desk->FormCreate();
        window->start();
    }

    void storeSetting(const char* name, const QVariant& value)
    {
        QSettings(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat)
            .setValue(QString::fromUtf8(name), value);
    }

    // Types text as the keyboard would, Ukrainian letters too.
    static void type(QWidget& target, const QString& text)
    {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(&target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(&target, &release);
        }
    }

    template <typename W>
    W& widget(const char* name)
    {
        return namedWidget<W>(*window, name);
    }

    TempDir dir;
    FakeClock clock;
    FakeDialogs dialogs;
    RecordingSounds sounds;
    std::vector<std::string> serialPorts;
    std::unique_ptr<app::QtSettingsStore> settings;
    std::unique_ptr<app::Desk> desk;
    std::unique_ptr<app::MainWindow> window;

private:
    std::filesystem::path m_previous;
};

} // namespace dravnik::testing
