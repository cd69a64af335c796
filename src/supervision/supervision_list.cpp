#include "supervision/supervision_list.h"

#include "core/report_line.h"

namespace dravnik::supervision {
namespace {

// Contact ID 350: communication trouble.
constexpr std::string_view kCommunicationCode = "350";

} // namespace

void SupervisionList::defineControls(core::ControlSet& controls)
{
    controls.add({.name = "sButton_OpenTests", .caption = "Оновити\nспики тестів"});
}

SupervisionList::SupervisionList(core::ObjectFile& objects, core::Journal& journal, core::EventDecoder& decoder,
                                 core::ReportGuard& guard, core::SoundPlayer& sounds, core::Dialogs& dialogs)
    : m_objects(objects), m_journal(journal), m_decoder(decoder), m_guard(guard), m_sounds(sounds), m_dialogs(dialogs)
{
}

void SupervisionList::LoadSupervisionList()
{
    if (!m_objects.exists()) {
        m_sounds.play(core::Sound::Question);
        m_dialogs.message(kObjectsMissingMessage);
        return;
    }
    std::vector<SupervisionRecord> loaded;
    for (core::SupervisionLine& line : m_objects.readSupervisionLines()) {
        loaded.push_back({.Account = std::move(line.account), .Period = std::move(line.period)});
    }
    m_records = std::move(loaded);
}

void SupervisionList::sButton_OpenTestsClick()
{
    LoadSupervisionList();
    m_dialogs.message(kListsReloadedMessage);
}

void SupervisionList::ResetSupervisionCounter(std::string_view account)
{
    for (SupervisionRecord& record : m_records) {
        if (record.Account == account) {
            record.Counter = kNormal;
        }
    }
}

bool SupervisionList::SupervisionPass()
{
    if (m_guard.held()) {
        return false;
    }
    for (SupervisionRecord& record : m_records) {
        switch (nextStep(record)) {
        case SupervisionStep::Loss:
            raise(record, 'E');
            record.LossFlag = kLost;
            break;
        case SupervisionStep::Restore:
            raise(record, 'R');
            record.LossFlag = kNormal;
            break;
        case SupervisionStep::Count:
            if (m_second == 59) {
                record.Counter = nextCounter(record.Counter);
            }
            break;
        case SupervisionStep::Wait:
            break;
        }
    }
    m_second = (m_second + 1) % 60;
    return true;
}

void SupervisionList::raise(const SupervisionRecord& record, char qualifier)
{
    const std::string line = core::makeSystemLine(record.Account, qualifier, kCommunicationCode);
    m_guard.tryAcquire(); // free: the pass runs only while no report holds it
    const core::ReportGuard::Hold hold(m_guard);
    m_journal.JournalAppend(core::journalPrefix(core::PortTag::Tst), line);
    m_decoder.AddEvent(core::PortTag::Tst, line);
}

std::string SupervisionList::text() const
{
    std::string result;
    result.reserve(m_records.size() * kRecordWidth);
    for (const SupervisionRecord& record : m_records) {
        result += record.Account;
        result += record.Counter;
        result += record.LossFlag;
        result += record.Period;
    }
    return result;
}

} // namespace dravnik::supervision
