#pragma once

#include "core/sounds.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>

class QMediaDevices;
class QSoundEffect;

namespace dravnik::app {

// The desk's sounds, each a wave file of its own under the working folder's
// DB: the alarm and fault sounds, and five short ones for the beeps and the
// boxes, so the operator tells them apart even where the system bell is
// muted. Nothing waits for a sound; a machine without audio stays silent. A
// missing alarm or fault file is silence; a missing short one falls back to
// the system bell. Silence is never silent to the operator: no audio device,
// or an alarm or fault file that is missing or cannot be decoded, is told as
// the trouble.
class QtSounds final : public core::SoundPlayer {
public:
    QtSounds();
    ~QtSounds() override;
    QtSounds(const QtSounds&) = delete;
    QtSounds& operator=(const QtSounds&) = delete;

    void play(core::Sound sound) override;
    std::string trouble() const override { return m_trouble; }

private:
    static constexpr std::size_t kSoundCount = 7;

    QSoundEffect* effect(core::Sound sound);
    void checkTrouble();

    // Each made once, at its first play; the alarm and fault sounds at once,
    // so a broken file is known before an alarm needs it.
    std::array<std::unique_ptr<QSoundEffect>, kSoundCount> m_effects;
    // When each file was last looked for while missing, and each sound last
    // started: a storm neither looks for a file nor restarts a wave per report.
    std::array<std::chrono::steady_clock::time_point, kSoundCount> m_lookedFor{};
    std::array<std::chrono::steady_clock::time_point, kSoundCount> m_started{};
    std::unique_ptr<QMediaDevices> m_devices;
    std::string m_trouble;
};

} // namespace dravnik::app
