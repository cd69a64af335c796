#include "app/window/qt_sounds.h"

#include "app/window/redraw_pace.h"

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

// A missing file put in place is heard within this while.
constexpr std::chrono::seconds kLookAgainAfter{1};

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
    const auto index = static_cast<std::size_t>(sound);
    std::unique_ptr<QSoundEffect>& effect = m_effects.at(index);
    if (!effect) {
        const auto now = std::chrono::steady_clock::now();
        if (m_lookedFor[index] != std::chrono::steady_clock::time_point{} && now - m_lookedFor[index] < kLookAgainAfter) {
            return nullptr;
        }
        m_lookedFor[index] = now;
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
    // The alarms of one frame sound once: restarting the wave for each would only cut it short.
    const auto now = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point& started = m_started.at(static_cast<std::size_t>(sound));
    if (started != std::chrono::steady_clock::time_point{} &&
        now - started < std::chrono::milliseconds(kRedrawMilliseconds)) {
        return;
    }
    started = now;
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
