#pragma once

namespace dravnik::core {

enum class Sound {
    AlarmWave,   // DB/s_Alarm.wav
    FaultWave,   // DB/s_Fault.wav
    Beep,        // the default system beep
    StopBeep,    // the critical-stop sound
    Question,    // start of an input
    Exclamation, // stop of an input
    Information, // device manager labels
};

// Plays a sound without waiting for it; a sound that cannot be played is silent.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(Sound sound) = 0;
};

} // namespace dravnik::core
