#include "app/window/qt_sounds.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace dravnik::app {
namespace {

// The file that plays a sound, relative to the working folder.
QString fileOf(core::Sound sound)
{
    switch (sound) {
    case core::Sound::AlarmWave: return QStringLiteral("DB/s_Alarm.wav");
    case core::Sound::FaultWave: return QStringLiteral("DB/s_Fault.wav");
    case core::Sound::Beep: return QStringLiteral("DB/s_Beep.wav");
    case core::Sound::StopBeep: return QStringLiteral("DB/s_Stop.wav");
    case core::Sound::Question: return QStringLiteral("DB/s_Question.wav");
    case core::Sound::Exclamation: return QStringLiteral("DB/s_Exclamation.wav");
    case core::Sound::Information: return QStringLiteral("DB/s_Information.wav");
    }
    return {};
}

} // namespace

QtSounds::QtSounds() = default;

QtSounds::~QtSounds() = default;

void QtSounds::play(core::Sound sound)
{
    std::unique_ptr<QSoundEffect>& effect = m_effects.at(static_cast<std::size_t>(sound));
    if (!effect) {
        const QFileInfo file(fileOf(sound));
        if (!file.isFile()) {
            // The waves of alarms are never replaced by a default sound; a
            // beep of a data folder prepared before its file existed still beeps.
            if (sound != core::Sound::AlarmWave && sound != core::Sound::FaultWave) {
                QApplication::beep();
            }
            return;
        }
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    }
    // Starts at once or as soon as the file is loaded; never waits.
    effect->play();
}

} // namespace dravnik::app
