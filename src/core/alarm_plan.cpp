#include "core/alarm_plan.h"

#include "core/cp1251.h"
#include "core/event_look.h"
#include "core/journal_record.h"

namespace dravnik::core {

std::optional<AlarmPlan> alarmPlanOf(const CardBook& cards, std::string_view journalLine)
{
    const std::optional<JournalRecord> record = parseJournalLine(journalLine);
    if (!record) {
        return std::nullopt;
    }
    AlarmPlan plan;
    plan.account = cp1251ToUtf8(record->account);
    plan.shownKey = lookOfEvent(record->key).key;
    plan.zone = cp1251ToUtf8(record->zone);
    // A loss the supervision tick raised has its own plan; a panel's E350 is a trouble.
    plan.kind = planKindOf(plan.shownKey, record->tag == "TST");
    plan.card = cards.find(plan.account);
    if (plan.card != nullptr) {
        if (plan.kind) {
            plan.steps = plan.card->planFor(*plan.kind);
        }
        plan.eventName = cards.eventName(plan.account, plan.shownKey, plan.zone);
    }
    return plan;
}

} // namespace dravnik::core
