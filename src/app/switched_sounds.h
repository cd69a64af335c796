#pragma once

#include "core/controls.h"
#include "core/sounds.h"

namespace dravnik::app {

// The desk's one sound switch: while the "sounds on" box is clear, no sound
// of any kind is made, the beeps of starting and stopping inputs included.
class SwitchedSounds final : public core::SoundPlayer {
public:
    SwitchedSounds(core::SoundPlayer& sounds, const core::Control& soundsOn) : m_sounds(sounds), m_on(soundsOn) {}

    void play(core::Sound sound) override
    {
        if (m_on.checked) {
            m_sounds.play(sound);
        }
    }

private:
    core::SoundPlayer& m_sounds;
    const core::Control& m_on;
};

} // namespace dravnik::app
