#pragma once

#include "core/operator_roles.h"

#include <optional>
#include <string_view>

namespace dravnik::app {

// What a control of the desk does in terms of operators' rights, and the
// word the action log records it under.
struct GatedAction {
    core::OperatorAction action;
    std::string_view word;
};

// A click: nullopt for the clicks that change nothing (the panel toggle, the
// lists of ports and addresses).
std::optional<GatedAction> clickAction(std::string_view control);
// A key of the desk (Escape, Ctrl+1, Ctrl+0, Ctrl+T); Ctrl+Enter acknowledges.
std::optional<GatedAction> keyAction(std::string_view key);
// A value changed by the operator (a box, a field, a list): the poll and
// the commands to objects, the keys, every setting; nullopt for what only
// changes the operator's own view (auto-scroll, the notes).
std::optional<GatedAction> settingAction(std::string_view control, bool checked);

// Whether a control holds a secret: its values are never written to the log.
bool holdsSecret(std::string_view control);

} // namespace dravnik::app
