#include "receivers/sender_gate.h"

#include <string>

namespace dravnik::receivers {
namespace {

constexpr std::string_view kListSlot = "allow-list";
constexpr std::string_view kRefusedSlot = "refused-senders";

} // namespace

SenderGate::SenderGate(core::StatusWarnings& warnings, std::filesystem::path file)
    : m_warnings(warnings), m_file(std::move(file))
{
    refresh();
}

void SenderGate::refresh()
{
    if (!m_file.refresh()) {
        return;
    }
    std::string fault;
    if (m_file.state() == core::WatchedFile::State::Unreadable) {
        fault = core::unreadableText(m_file);
    } else {
        core::AllowList read = core::AllowList::parse(m_file.text());
        if (read.badLines().empty()) {
            m_list = std::move(read);
            m_goodList = true;
            m_warnings.clear(kListSlot);
            return;
        }
        fault = core::badLinesText(m_file, read.badLines());
    }
    m_warnings.set(kListSlot, fault + (m_goodList ? ": діє попередній список" : ": не приймаємо нікого"));
}

bool SenderGate::admits(const core::IpAddress& sender)
{
    if (m_goodList && m_list.allows(sender)) {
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
