#pragma once

#include "core/sounds.h"

#include <QString>

#include <memory>

class QSoundEffect;

namespace dravnik::app {

// The desk's sounds: the two wave files under the working folder and the
// system beep. Nothing waits for a sound, and a missing file or a machine
// without audio stays silent.
class QtSounds final : public core::SoundPlayer {
public:
    QtSounds();
    ~QtSounds() override;
    QtSounds(const QtSounds&) = delete;
    QtSounds& operator=(const QtSounds&) = delete;

    void play(core::Sound sound) override;

private:
    struct Wave {
        QString file;
        std::unique_ptr<QSoundEffect> effect; // made once, at the first play
    };
    void play(Wave& wave);

    Wave m_alarm;
    Wave m_fault;
};

} // namespace dravnik::app
