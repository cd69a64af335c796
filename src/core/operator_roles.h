#pragma once

#include "core/operators.h"

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::core {

// What an operator may be allowed or refused; the desk asks before each.
enum class OperatorAction {
    Acknowledge,    // acknowledging alarms, one or all
    History,        // searching and exporting the history
    Poll,           // polling an object
    ClearTable,     // emptying the event table
    Escape,         // emptying the journal in memory
    TableFiles,     // opening and saving table files
    CommandGroup,   // the commands to objects (arm, disarm, ...)
    EditObjectData, // the objects' data
    Settings,       // changing the settings
    Inputs,         // starting and stopping servers, serial ports, the retransmitter, MQTT
    Operators,      // managing operators and the list of dispositions
    Keys,           // encryption keys and passwords of the inputs
};

// The least role that may do the action.
Role requiredRole(OperatorAction action);

// Whether the signed-in operator may do the action; nobody signed in may do
// none. (A desk without operators asks nothing: there every action is free.)
bool mayDo(std::optional<Role> signedIn, OperatorAction action);

// The action as the operator reads it, e.g. "очищення таблиці".
std::string_view actionTitle(OperatorAction action);

// Why the action is refused, e.g. "Недостатньо прав: очищення таблиці —
// потрібна роль «старший оператор»".
std::string refusalText(std::optional<Role> signedIn, OperatorAction action);

} // namespace dravnik::core
