#include "app/window/qt_sounds.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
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

constexpr core::Sound kCallingSounds[] = {core::Sound::AlarmWave, core::Sound::FaultWave};

} // namespace

QtSounds::QtSounds() : m_devices(std::make_unique<QMediaDevices>())
{
    QObject::connect(m_devices.get(), &QMediaDevices::audioOutputsChanged, m_devices.get(), [this] { checkTrouble(); });
    for (const core::Sound sound : kCallingSounds) {
        effect(sound);
    }
    checkTrouble();
}

QtSounds::~QtSounds() = default;

QSoundEffect* QtSounds::effect(core::Sound sound)
{
    std::unique_ptr<QSoundEffect>& effect = m_effects.at(static_cast<std::size_t>(sound));
    if (!effect) {
        const QFileInfo file(fileOf(sound));
        if (!file.isFile()) {
            return nullptr;
        }
        effect = std::make_unique<QSoundEffect>();
        QObject::connect(effect.get(), &QSoundEffect::statusChanged, effect.get(), [this] { checkTrouble(); });
        effect->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    }
    return effect.get();
}

void QtSounds::checkTrouble()
{
    std::string trouble;
    if (QMediaDevices::audioOutputs().isEmpty()) {
        trouble = "Звуки не відтворюються: немає звукового пристрою";
    } else {
        for (const core::Sound sound : kCallingSounds) {
            const QSoundEffect* calling = m_effects.at(static_cast<std::size_t>(sound)).get();
            if (calling == nullptr || calling->status() == QSoundEffect::Error) {
                trouble = "Звуки не відтворюються: файл " + fileOf(sound).toStdString() + " відсутній або пошкоджений";
                break;
            }
        }
    }
    if (trouble != m_trouble) {
        m_trouble = std::move(trouble);
        troubleChanged();
    }
}

void QtSounds::play(core::Sound sound)
{
    QSoundEffect* const playing = effect(sound);
    if (playing == nullptr) {
        // The waves of alarms are never replaced by a default sound; a
        // beep of a data folder prepared before its file existed still beeps.
        if (sound != core::Sound::AlarmWave && sound != core::Sound::FaultWave) {
            QApplication::beep();
        }
        return;
    }
    // Starts at once or as soon as the file is loaded; never waits.
    playing->play();
}

} // namespace dravnik::app
