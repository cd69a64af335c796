#pragma once

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/sounds.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace dravnik::testing {

// A clock the test sets and advances by hand.
class FakeClock final : public core::Clock {
public:
    core::LocalDateTime time{2025, 12, 9, 18, 30, 5};
    core::LocalDateTime now() const override { return time; }
};

// Remembers every sound requested, in order.
class RecordingSounds final : public core::SoundPlayer {
public:
    std::vector<core::Sound> played;
    std::string troubleText; // set it, then call troubleChanged()
    void play(core::Sound sound) override { played.push_back(sound); }
    std::string trouble() const override { return troubleText; }
};

// Records every box and answers from queues the test fills.
class FakeDialogs final : public core::Dialogs {
public:
    struct Shown {
        std::string text;
        core::MessageKind kind;
    };
    std::vector<Shown> messages;
    std::vector<std::string> confirmations;
    std::deque<bool> answers;                             // default: yes
    std::deque<std::optional<std::string>> fileAnswers;   // default: cancel
    std::vector<core::FileDialogOptions> fileDialogs;
    struct AckAsked {
        std::string what;
        std::vector<std::string> dispositions;
    };
    std::vector<AckAsked> acknowledgementsAsked;
    std::deque<std::optional<AckChoice>> ackAnswers; // default: no disposition, no comment

    void message(std::string_view text, core::MessageKind kind) override { messages.push_back({std::string(text), kind}); }
    bool confirm(std::string_view text) override
    {
        confirmations.emplace_back(text);
        if (answers.empty()) {
            return true;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> chooseSaveFile(const core::FileDialogOptions& options) override { return nextFile(options); }
    std::optional<std::string> chooseOpenFile(const core::FileDialogOptions& options) override { return nextFile(options); }
    std::optional<AckChoice> chooseAcknowledgement(std::string_view what,
                                                   const std::vector<std::string>& dispositions) override
    {
        acknowledgementsAsked.push_back({std::string(what), dispositions});
        if (ackAnswers.empty()) {
            return AckChoice{};
        }
        auto answer = ackAnswers.front();
        ackAnswers.pop_front();
        return answer;
    }

private:
    std::optional<std::string> nextFile(const core::FileDialogOptions& options)
    {
        fileDialogs.push_back(options);
        if (fileAnswers.empty()) {
            return std::nullopt;
        }
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};

} // namespace dravnik::testing
