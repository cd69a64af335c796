#pragma once

#include "app/desk.h"
#include "app/qt_settings_store.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QString>

// For targets that need a whole desk: its Qt parts want an application
// object, made once before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

namespace dravnik::fuzzing {

// A desk with fakes for the operator's side, in a folder of its own; it is
// only constructed, never started, so it opens no port and no data file.
struct FuzzDesk {
    testing::TempDir dir;
    testing::FakeClock clock;
    testing::FakeDialogs dialogs;
    testing::RecordingSounds sounds;
    app::QtSettingsStore store{QStringLiteral("dravnik"), QString::fromStdString((dir / "desk.ini").string())};
    app::Desk desk{{clock, dialogs, sounds, store, {}, dir.path(), {}}};
};

} // namespace dravnik::fuzzing
