#pragma once

#include "core/sounds.h"

#include <array>
#include <memory>

class QSoundEffect;

namespace dravnik::app {

// The desk's sounds, each a wave file of its own under the working folder's
// DB: the alarm and fault sounds, and five short ones for the beeps and the
// boxes, so the operator tells them apart even where the system bell is
// muted. Nothing waits for a sound; a machine without audio stays silent. A
// missing alarm or fault file is silence; a missing short one falls back to
// the system bell.
class QtSounds final : public core::SoundPlayer {
public:
    QtSounds();
    ~QtSounds() override;
    QtSounds(const QtSounds&) = delete;
    QtSounds& operator=(const QtSounds&) = delete;

    void play(core::Sound sound) override;

private:
    static constexpr std::size_t kSoundCount = 7;
    // Each made once, at its first play.
    std::array<std::unique_ptr<QSoundEffect>, kSoundCount> m_effects;
};

} // namespace dravnik::app
