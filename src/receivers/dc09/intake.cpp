#include "receivers/dc09/intake.h"

#include "core/report_line.h"
#include "receivers/dc09/account.h"
#include "receivers/dc09/aes_cbc.h"
#include "receivers/dc09/events.h"
#include "receivers/dc09/links.h"
#include "receivers/dc09/timestamp.h"
#include "receivers/hex_text.h"

namespace dravnik::receivers {
namespace {

// Operator texts; the account goes where %s stands.
constexpr std::string_view kLongAccount = "SIA DC-09: номер об'єкта %s довший за 4 знаки, його події не приймаються";
constexpr std::string_view kNoAccount = "SIA DC-09: повідомлення без номера об'єкта, його події не приймаються";
constexpr std::string_view kNoKey =
    "SIA DC-09: для об'єкта %s немає ключа в SiaKeys.txt, його зашифровані події не приймаються";
constexpr std::string_view kWrongKey =
    "SIA DC-09: ключ об'єкта %s у SiaKeys.txt не підходить, його зашифровані події не приймаються";
constexpr std::string_view kBorrowedKey =
    "SIA DC-09: об'єкт %s шле під своїм ключем події іншого об'єкта; вони не приймаються";
constexpr std::string_view kUnknownToken = "SIA DC-09: об'єкт %s надсилає формат, якого пульт не знає; події не приймаються";
constexpr std::string_view kUnreadableData = "SIA DC-09: пульт не розуміє даних об'єкта %s; ці події не приймаються";
constexpr std::string_view kPlainRefused =
    "Об'єкт %s приймається лише зашифрованим (SiaKeys.txt): його незашифровані події не приймаються";

std::string fill(std::string_view text, std::string_view account)
{
    std::string result(text);
    if (const std::size_t at = result.find("%s"); at != std::string::npos) {
        result.replace(at, 2, account);
    }
    return result;
}

// Fields joined so that no two different lists join alike.
class Fields {
public:
    Fields& operator<<(std::string_view field)
    {
        m_text += std::to_string(field.size());
        m_text += ':';
        m_text.append(field);
        return *this;
    }
    Dc09Digest digest() const { return dc09Digest(m_text); }

private:
    std::string m_text;
};

Dc09Fingerprint fingerprintOf(const Dc09Header& header, const Dc09Content& content, std::string_view account)
{
    Fields data;
    data << account << header.token << content.data;
    for (const std::string& block : content.extended) {
        data << block;
    }
    Dc09Fingerprint fingerprint;
    fingerprint.stamp = content.timestamp;
    if (header.sequence != "0000") {
        Fields transmission = data;
        transmission << header.account.value_or("") << header.receiver.value_or("-") << header.prefix.value_or("-")
                     << header.sequence << (content.timestamp ? "stamped" : "");
        fingerprint.transmission = transmission.digest();
    }
    if (header.encrypted) {
        data << std::to_string(content.timestamp.value_or(-1));
        fingerprint.content = data.digest();
    }
    return fingerprint;
}

} // namespace

Dc09Intake::Dc09Intake(FindKey findKey) : m_findKey(std::move(findKey)) {}

std::string Dc09Intake::refusal(std::int64_t nowUtc, const Dc09Framing& framing) { return dc09Nak(nowUtc, framing); }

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
    Dc09Parse parse = parseDc09Frame(frame);
    if (parse.fault != Dc09Fault::None) {
        Dc09Verdict verdict = refuse(dc09Nak(nowUtc));
        verdict.malformed = true;
        return verdict;
    }
    Dc09Header& header = parse.header;
    const Dc09Framing& framing = header.framing;
    const std::string_view named = header.account ? std::string_view(*header.account) : std::string_view{};
    const std::string duh = dc09Reply("DUH", header);
    const bool events = header.token == "SIA-DCS" || header.token == "ADM-CID";
    if (!events && header.token != "NULL") {
        return refuse(duh, kUnknownToken, named);
    }

    std::optional<std::string> key;
    std::optional<Dc09Content> content;
    if (header.encrypted) {
        // The key is the account's: an encrypted message names it before its data.
        if (!header.account) {
            return refuse(duh, kNoAccount);
        }
        const std::optional<SiaKeyEntry> entry = m_findKey(named);
        if (!entry || !entry->key) {
            return refuse(dc09Nak(nowUtc, framing), kNoKey, named);
        }
        key = entry->key;
        const std::optional<std::string> cipher = fromHex(header.body);
        if (!cipher || cipher->empty() || cipher->size() % kAesBlock != 0) {
            return refuse(dc09Nak(nowUtc, framing));
        }
        const std::string clear = aesCbcDecrypt(*key, *cipher);
        if (const std::optional<std::string_view> body = unpaddedBody(clear)) {
            content = parseDc09Content(*body);
        }
        if (!content) {
            return refuse(dc09Nak(nowUtc, framing), kWrongKey, named);
        }
        if (!content->timestamp) {
            return refuse(dc09Nak(nowUtc, framing)); // the time stamp keeps a recorded message from being played again
        }
    } else {
        content = parseDc09Content(header.body);
        if (!content) {
            return refuse(duh, kUnreadableData, named);
        }
        // Some panels name their account in the data alone; the answer names it as they do.
        if (!header.account && content->account && !content->account->empty()) {
            header.account = content->account;
        }
    }
    if (!header.account) {
        return refuse(duh, kNoAccount);
    }
    const std::optional<std::string> number = objectNumberOf(*header.account);
    if (!number) {
        return refuse(duh, kLongAccount, *header.account);
    }
    if (!header.encrypted && encryptedOnly(*number)) {
        return refuse(dc09Reply("DUH", header), kPlainRefused, *number);
    }
    if (content->timestamp && !withinDc09Window(*content->timestamp, nowUtc)) {
        return refuse(dc09Nak(nowUtc, framing));
    }

    Dc09Verdict verdict;
    verdict.account = *number;
    verdict.framing = framing;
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

    // The events belong to the account of the data block when it names one:
    // a plain communicator may report for the panels behind it. An encrypted
    // message reports for the account whose key opened it, and no other.
    std::string eventAccount = *number;
    if (content->account && !content->account->empty()) {
        const std::optional<std::string> dataNumber = objectNumberOf(*content->account);
        if (key && dataNumber != number) {
            return refuse(dc09Reply("DUH", header), kBorrowedKey, *number);
        }
        if (!dataNumber) {
            return refuse(dc09Reply("DUH", header), kLongAccount, *content->account);
        }
        eventAccount = *dataNumber;
        if (!key && encryptedOnly(eventAccount)) {
            return refuse(dc09Reply("DUH", header), kPlainRefused, eventAccount);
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
        return refuse(dc09Reply("DUH", header), kUnreadableData, *header.account);
    }

    verdict.account = eventAccount;
    verdict.fingerprint = fingerprintOf(header, *content, eventAccount);
    if (m_memory.isRepeat(*verdict.fingerprint, nowUtc)) {
        verdict.kind = Dc09Verdict::Kind::Repeat;
        return verdict;
    }
    verdict.kind = Dc09Verdict::Kind::Events;
    for (const Dc09Event& event : found) {
        verdict.lines.push_back(core::makeReportLine(eventAccount, event.qualifier, event.code, event.group, event.zone));
    }
    verdict.links = dc09Links(content->extended);
    return verdict;
}

std::optional<Dc09Remembered> Dc09Intake::acknowledged(const Dc09Verdict& verdict, std::int64_t nowUtc)
{
    if (verdict.kind != Dc09Verdict::Kind::Events || !verdict.fingerprint) {
        return std::nullopt;
    }
    Dc09Remembered remembered{nowUtc, *verdict.fingerprint};
    m_memory.remember(remembered);
    return remembered;
}

} // namespace dravnik::receivers
