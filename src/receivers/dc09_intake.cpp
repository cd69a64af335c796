#include "receivers/dc09_intake.h"

#include "core/report_line.h"
#include "receivers/aes_cbc.h"
#include "receivers/dc09_account.h"
#include "receivers/dc09_events.h"
#include "receivers/dc09_message.h"
#include "receivers/dc09_time.h"
#include "receivers/hex_text.h"

namespace dravnik::receivers {
namespace {

constexpr std::size_t kMaxRecent = 20000;

// Operator texts; the account goes where %s stands.
constexpr std::string_view kLongAccount = "SIA DC-09: номер об'єкта %s довший за 4 знаки, його події не приймаються";
constexpr std::string_view kNoKey =
    "SIA DC-09: для об'єкта %s немає ключа в SiaKeys.txt, його зашифровані події не приймаються";
constexpr std::string_view kWrongKey =
    "SIA DC-09: ключ об'єкта %s у SiaKeys.txt не підходить, його зашифровані події не приймаються";
constexpr std::string_view kUnknownToken = "SIA DC-09: об'єкт %s надсилає формат, якого пульт не знає; події не приймаються";
constexpr std::string_view kUnreadableData = "SIA DC-09: пульт не розуміє даних об'єкта %s; ці події не приймаються";
constexpr std::string_view kPlainRefused =
    "Об'єкт %s приймається лише зашифрованим (SiaKeys.txt): його незашифровані події не приймаються";

std::string fill(std::string_view text, std::string_view account)
{
    std::string result(text);
    const std::size_t at = result.find("%s");
    result.replace(at, 2, account);
    return result;
}

} // namespace

Dc09Intake::Dc09Intake(FindKey findKey) : m_findKey(std::move(findKey)) {}

std::string Dc09Intake::refusal(std::int64_t nowUtc) { return dc09Nak(nowUtc); }

Dc09Verdict Dc09Intake::refuse(std::string answer, std::string_view reason, std::string_view account)
{
    Dc09Verdict verdict;
    verdict.kind = Dc09Verdict::Kind::Refused;
    verdict.answer = std::move(answer);
    if (!reason.empty()) {
        verdict.notice = tellOnce(reason, account);
    }
    return verdict;
}

std::string Dc09Intake::tellOnce(std::string_view reason, std::string_view account)
{
    return m_told.emplace(std::string(reason), std::string(account)).second ? fill(reason, account) : std::string{};
}

bool Dc09Intake::encryptedOnly(std::string_view account) const
{
    const std::optional<SiaKeyEntry> entry = m_findKey(account);
    return entry && entry->encryptedOnly;
}

bool Dc09Intake::refusesPlain(std::string_view account, std::string& notice)
{
    if (!encryptedOnly(account)) {
        return false;
    }
    notice = tellOnce(kPlainRefused, account);
    return true;
}

Dc09Verdict Dc09Intake::take(std::string_view frame, std::int64_t nowUtc)
{
    const Dc09Parse parse = parseDc09Frame(frame);
    if (parse.fault != Dc09Fault::None) {
        Dc09Verdict verdict = refuse(dc09Nak(nowUtc));
        verdict.malformed = true;
        return verdict;
    }
    const Dc09Header& header = parse.header;
    const std::string duh = dc09Reply("DUH", header);
    const std::optional<std::string> number = objectNumberOf(header.account);
    if (!number) {
        return refuse(duh, kLongAccount, header.account);
    }
    const bool events = header.token == "SIA-DCS" || header.token == "ADM-CID";
    if (!events && header.token != "NULL") {
        return refuse(duh, kUnknownToken, header.account);
    }

    std::optional<std::string> key;
    std::optional<Dc09Content> content;
    if (header.encrypted) {
        const std::optional<SiaKeyEntry> entry = m_findKey(header.account);
        if (!entry || !entry->key) {
            return refuse(dc09Nak(nowUtc), kNoKey, header.account);
        }
        key = entry->key;
        const std::optional<std::string> cipher = fromHex(header.body);
        if (!cipher || cipher->empty() || cipher->size() % kAesBlock != 0) {
            return refuse(dc09Nak(nowUtc));
        }
        const std::string clear = aesCbcDecrypt(*key, *cipher);
        if (const std::optional<std::string_view> body = unpaddedBody(clear)) {
            content = parseDc09Content(*body);
        }
        if (!content) {
            return refuse(dc09Nak(nowUtc), kWrongKey, header.account);
        }
        if (!content->timestamp) {
            return refuse(dc09Nak(nowUtc)); // the time stamp is what keeps a recorded message from being played again
        }
    } else {
        if (encryptedOnly(header.account)) {
            return refuse(duh, kPlainRefused, *number);
        }
        content = parseDc09Content(header.body);
        if (!content) {
            return refuse(duh, kUnreadableData, header.account);
        }
    }
    if (content->timestamp && !withinDc09Window(*content->timestamp, nowUtc)) {
        return refuse(dc09Nak(nowUtc));
    }

    Dc09Verdict verdict;
    verdict.account = *number;
    if (key) {
        const std::string clearAck = dc09AckClearText(nowUtc);
        verdict.answer =
            dc09EncryptedAck(header, aesCbcEncrypt(*key, randomPad(dc09PadLength(clearAck.size())) + clearAck));
    } else {
        verdict.answer = dc09Reply("ACK", header);
    }
    if (!events) {
        verdict.kind = Dc09Verdict::Kind::LinkTest;
        return verdict;
    }

    // The events belong to the account of the data block when it names one
    // (a communicator may report for the panels behind it).
    std::string eventAccount = *number;
    if (content->account && !content->account->empty()) {
        const std::optional<std::string> dataNumber = objectNumberOf(*content->account);
        if (!dataNumber) {
            return refuse(duh, kLongAccount, *content->account);
        }
        eventAccount = *dataNumber;
        if (!key && encryptedOnly(eventAccount)) {
            return refuse(duh, kPlainRefused, eventAccount);
        }
    }
    std::vector<Dc09Event> found;
    if (header.token == "ADM-CID") {
        if (std::optional<Dc09Event> event = admCidEvent(content->data)) {
            found.push_back(std::move(*event));
        }
    } else {
        found = siaDcsEvents(content->data);
    }
    if (found.empty() || found.size() > kMaxEvents) {
        return refuse(duh, kUnreadableData, header.account);
    }

    verdict.repeatKey = eventAccount + '|' + header.sequence + '|' + header.token + '|' + content->data;
    for (const std::string& block : content->extended) {
        verdict.repeatKey += '[' + block + ']';
    }
    forgetBefore(nowUtc - kRepeatWindowSeconds);
    // Senders that number every message 0000 cannot be told from a resend.
    if (header.sequence != "0000" && m_recent.contains(verdict.repeatKey)) {
        verdict.kind = Dc09Verdict::Kind::Repeat;
        verdict.account = eventAccount;
        return verdict;
    }
    verdict.kind = Dc09Verdict::Kind::Events;
    verdict.account = eventAccount;
    for (const Dc09Event& event : found) {
        verdict.lines.push_back(core::makeReportLine(eventAccount, event.qualifier, event.code, event.group, event.zone));
    }
    return verdict;
}

void Dc09Intake::acknowledged(const Dc09Verdict& verdict, std::int64_t nowUtc)
{
    if (verdict.kind != Dc09Verdict::Kind::Events || verdict.repeatKey.empty()) {
        return;
    }
    m_recent[verdict.repeatKey] = nowUtc;
    m_recentOrder.emplace_back(nowUtc, verdict.repeatKey);
    while (m_recentOrder.size() > kMaxRecent) {
        forgetOldest();
    }
}

void Dc09Intake::forgetBefore(std::int64_t time)
{
    while (!m_recentOrder.empty() && m_recentOrder.front().first < time) {
        forgetOldest();
    }
}

void Dc09Intake::forgetOldest()
{
    const auto& [when, key] = m_recentOrder.front();
    // A key acknowledged again later has a newer entry further back.
    const auto it = m_recent.find(key);
    if (it != m_recent.end() && it->second == when) {
        m_recent.erase(it);
    }
    m_recentOrder.pop_front();
}

} // namespace dravnik::receivers
