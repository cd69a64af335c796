#include "app/headless_peers.h"

#include <filesystem>

namespace dravnik::app {

std::string_view soundName(core::Sound sound)
{
    switch (sound) {
    case core::Sound::AlarmWave: return "alarm-wave";
    case core::Sound::FaultWave: return "fault-wave";
    case core::Sound::Beep: return "beep";
    case core::Sound::StopBeep: return "stop-beep";
    case core::Sound::Question: return "question";
    case core::Sound::Exclamation: return "exclamation";
    case core::Sound::Information: return "information";
    }
    return "beep";
}

void HeadlessDialogs::message(std::string_view text, core::MessageKind) { m_sink.message(text); }

bool HeadlessDialogs::confirm(std::string_view text)
{
    bool yes = true;
    if (!m_answers.empty()) {
        yes = m_answers.front();
        m_answers.pop_front();
    }
    m_sink.confirm(text, yes);
    return yes;
}

std::optional<std::string> HeadlessDialogs::nextFile()
{
    if (m_files.empty()) {
        return std::nullopt;
    }
    auto path = std::move(m_files.front());
    m_files.pop_front();
    return path;
}

std::optional<std::string> HeadlessDialogs::chooseSaveFile(const core::FileDialogOptions& options)
{
    auto path = nextFile();
    if (path && !options.defaultExtension.empty() && !std::filesystem::path(*path).has_extension()) {
        *path += "." + options.defaultExtension;
    }
    return path;
}

std::optional<std::string> HeadlessDialogs::chooseOpenFile(const core::FileDialogOptions&) { return nextFile(); }

} // namespace dravnik::app
