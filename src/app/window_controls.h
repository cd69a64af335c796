#pragma once

#include "core/controls.h"

#include <string>
#include <string_view>
#include <vector>

namespace dravnik::app {

inline constexpr std::string_view kApplicationTitle = "Dravnik";
inline constexpr std::string_view kShortCaption = "Dravnik | Дравнік";
// From the first one-second tick on, the caption names the version and the maker's site.
inline constexpr std::string_view kLongCaption = "Dravnik | Дравнік (v:4.6).  Наш сайт: https://dravnik.example.org";

// The 26 lines the operator's notes field holds at start.
std::vector<std::string> initialNotes();

// The window's own controls: the caption, the group boxes, the panel toggle
// ">>" and the notes field AboutMemo (whose items are its lines).
void defineWindowControls(core::ControlSet& controls);

} // namespace dravnik::app
