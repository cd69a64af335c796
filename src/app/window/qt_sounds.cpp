#include "app/window/qt_sounds.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace dravnik::app {

QtSounds::QtSounds()
    : m_alarm{QStringLiteral("DB/s_Alarm.wav"), nullptr}, m_fault{QStringLiteral("DB/s_Fault.wav"), nullptr}
{
}

QtSounds::~QtSounds() = default;

void QtSounds::play(core::Sound sound)
{
    switch (sound) {
    case core::Sound::AlarmWave: play(m_alarm); return;
    case core::Sound::FaultWave: play(m_fault); return;
    case core::Sound::Beep:
    case core::Sound::StopBeep:
    case core::Sound::Question:
    case core::Sound::Exclamation:
    case core::Sound::Information: QApplication::beep(); return;
    }
}

void QtSounds::play(Wave& wave)
{
    if (!wave.effect) {
        const QFileInfo file(wave.file);
        if (!file.isFile()) {
            return;
        }
        wave.effect = std::make_unique<QSoundEffect>();
        wave.effect->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    }
    // Starts at once or as soon as the file is loaded; never waits.
    wave.effect->play();
}

} // namespace dravnik::app
