#pragma once

#include "core/signal.h"

#include <string>

namespace dravnik::core {

enum class Sound {
    AlarmWave,   // DB/s_Alarm.wav
    FaultWave,   // DB/s_Fault.wav
    Beep,        // DB/s_Beep.wav, the plain beep
    StopBeep,    // DB/s_Stop.wav, the critical-stop sound
    Question,    // DB/s_Question.wav, start of an input
    Exclamation, // DB/s_Exclamation.wav, stop of an input
    Information, // DB/s_Information.wav, device manager labels
};

// Plays a sound without waiting for it; a sound that cannot be played is silent.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(Sound sound) = 0;

    // Why the alarm sounds cannot be played (no audio device, a missing or
    // broken wave file), in Ukrainian; empty while they can.
    virtual std::string trouble() const { return {}; }
    Signal<> troubleChanged;
};

} // namespace dravnik::core
