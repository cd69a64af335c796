#pragma once

#include "core/object_card.h"

#include <QJsonObject>

namespace dravnik::app {

// An object's card as JSON for scripts: name, address, notes, contacts in
// calling order (name, who, phones, codeWord), zones and users by number as
// written, and the plans by kind ("alarm", "fire", ..., each the list of
// steps; a kind without steps left out).
QJsonObject cardJson(const core::ObjectCard& card);

} // namespace dravnik::app
