#pragma once

#include "app/event_sink.h"
#include "core/dialogs.h"
#include "core/sounds.h"

#include <deque>
#include <optional>
#include <string>

namespace dravnik::app {

std::string_view soundName(core::Sound sound); // "alarm-wave", "beep", ...

// Sounds become events for whoever watches the headless console.
class HeadlessSounds final : public core::SoundPlayer {
public:
    explicit HeadlessSounds(EventSink& sink) : m_sink(sink) {}
    void play(core::Sound sound) override { m_sink.sound(soundName(sound)); }

private:
    EventSink& m_sink;
};

// Boxes become events; questions and file dialogs take the answers queued
// with "answer" and "file" (by default yes and cancel).
class HeadlessDialogs final : public core::Dialogs {
public:
    explicit HeadlessDialogs(EventSink& sink) : m_sink(sink) {}

    void queueAnswer(bool yes) { m_answers.push_back(yes); }
    // A stop signal closes the console without waiting for a script's answer.
    void answerNextYes() { m_answers.push_front(true); }
    void queueFile(std::optional<std::string> path) { m_files.push_back(std::move(path)); }

    void message(std::string_view text, core::MessageKind kind) override;
    bool confirm(std::string_view text) override;
    std::optional<std::string> chooseSaveFile(const core::FileDialogOptions& options) override;
    std::optional<std::string> chooseOpenFile(const core::FileDialogOptions& options) override;

private:
    std::optional<std::string> nextFile();

    EventSink& m_sink;
    std::deque<bool> m_answers;
    std::deque<std::optional<std::string>> m_files;
};

} // namespace dravnik::app
