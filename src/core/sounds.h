#pragma once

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
};

} // namespace dravnik::core
