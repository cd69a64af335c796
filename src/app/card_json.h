#pragma once

#include "core/alarm_plan.h"
#include "core/object_card.h"

#include <QJsonObject>

namespace dravnik::app {

// An object's card as JSON for scripts: name, address, notes, contacts in
// calling order (name, who, phones, codeWord), zones and users by number as
// written, and the plans by kind ("alarm", "fire", ..., each the list of
// steps; a kind without steps left out).
QJsonObject cardJson(const core::ObjectCard& card);

// The plan for one alarm as its handler needs it: "kind" (as the operator
// reads it, e.g. "Пожежа"; null without one), "steps", the steps "done" by
// number in the order done, and the zone's or user's "event_name".
QJsonObject alarmPlanJson(const core::AlarmPlan& plan, const std::vector<int>& done);

} // namespace dravnik::app
