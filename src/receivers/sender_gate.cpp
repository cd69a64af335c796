#include "receivers/sender_gate.h"

#include <string>

namespace dravnik::receivers {
namespace {

constexpr std::string_view kListSlot = "allow-list";
constexpr std::string_view kRefusedSlot = "refused-senders";

std::string listWarning(const core::AllowList& list, bool unreadable)
{
    const std::string name(core::kAllowListFile);
    if (unreadable) {
        return name + " не читається: не приймаємо нікого";
    }
    if (list.badLines().empty()) {
        return {};
    }
    std::string lines;
    for (const int number : list.badLines()) {
        lines += (lines.empty() ? "" : ", ") + std::to_string(number);
    }
    return name + ": незрозумілі рядки " + lines;
}

} // namespace

SenderGate::SenderGate(core::StatusWarnings& warnings, std::filesystem::path file)
    : m_warnings(warnings), m_file(std::move(file))
{
}

void SenderGate::refresh()
{
    if (!m_file.refresh()) {
        return;
    }
    m_list = core::AllowList::parse(m_file.text());
    m_unreadable = m_file.readFailed();
    m_warnings.set(kListSlot, listWarning(m_list, m_unreadable));
}

bool SenderGate::admits(const core::IpAddress& sender)
{
    refresh();
    if (!m_unreadable && m_list.allows(sender)) {
        return true;
    }
    ++m_refused;
    m_lastRefused = sender;
    return false;
}

void SenderGate::secondPassed()
{
    refresh();
    if (m_refused != m_refusedShown) {
        m_refusedShown = m_refused;
        m_warnings.set(kRefusedSlot, "Поза " + std::string(core::kAllowListFile) + ": " + std::to_string(m_refused) +
                                         ", останній " + core::ipAddressText(m_lastRefused));
    }
}

} // namespace dravnik::receivers
