#include "receivers/dc09/sia_keys.h"

#include "core/text_lines.h"
#include "receivers/dc09/account.h"
#include "receivers/dc09/aes_cbc.h"
#include "receivers/hex_text.h"

#include <vector>

namespace dravnik::receivers {
namespace {

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (true) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            return result;
        }
        const std::size_t end = line.find_first_of(" \t", start);
        result.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return result;
        }
        at = end;
    }
}

// The name an account is kept under: its object number where it has one.
std::string accountName(std::string_view account)
{
    if (std::optional<std::string> number = objectNumberOf(account)) {
        return *number;
    }
    std::string name(account);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return name;
}

// The entry of a line's fields after the account, or nullopt for a bad line.
std::optional<SiaKeyEntry> entryOf(std::vector<std::string_view> fields)
{
    if (fields.size() == 2 && fields[1].size() > 1 && fields[1].ends_with('!')) {
        fields[1].remove_suffix(1);
        fields.push_back("!");
    }
    if (fields.size() < 2 || fields.size() > 3 || (fields.size() == 3 && fields[2] != "!")) {
        return std::nullopt;
    }
    std::optional<std::string> key = fromHex(fields[1]);
    if (!key || !isAesKeyLength(key->size())) {
        return std::nullopt;
    }
    return SiaKeyEntry{std::move(key), fields.size() == 3};
}

} // namespace

SiaKeyTable SiaKeyTable::parse(std::string_view text)
{
    SiaKeyTable table;
    int number = 0;
    for (const std::string& line : core::splitLines(text)) {
        ++number;
        const std::vector<std::string_view> fields = words(std::string_view(line).substr(0, line.find(';')));
        if (fields.empty()) {
            continue;
        }
        std::optional<SiaKeyEntry> entry = entryOf(fields);
        if (!entry) {
            table.m_badLines.push_back(number);
            entry = SiaKeyEntry{std::nullopt, true};
        }
        if (fields[0] == "*") {
            if (!table.m_everyAccount) {
                table.m_everyAccount = std::move(entry);
            }
        } else {
            table.m_entries.try_emplace(accountName(fields[0]), std::move(*entry));
        }
    }
    return table;
}

SiaKeyTable SiaKeyTable::refusingPlain() const
{
    SiaKeyTable table = *this;
    table.m_refusingPlain = true;
    return table;
}

std::optional<SiaKeyEntry> SiaKeyTable::find(std::string_view account) const
{
    const auto own = m_entries.find(accountName(account));
    std::optional<SiaKeyEntry> entry = own != m_entries.end() ? std::optional(own->second) : m_everyAccount;
    if (m_refusingPlain) {
        entry = SiaKeyEntry{entry ? entry->key : std::nullopt, true};
    }
    return entry;
}

SiaKeyFile::SiaKeyFile(core::StatusWarnings& warnings, std::filesystem::path path)
    : m_warnings(warnings), m_file(std::move(path))
{
    secondPassed();
}

void SiaKeyFile::secondPassed()
{
    constexpr std::string_view kSlot = "sia-keys";
    if (!m_file.refresh()) {
        return;
    }
    const bool unreadable = m_file.state() == core::WatchedFile::State::Unreadable;
    SiaKeyTable read = unreadable ? SiaKeyTable{} : SiaKeyTable::parse(m_file.text());
    if (!unreadable && read.badLines().empty()) {
        m_table = std::move(read);
        m_goodTable = true;
        m_warnings.clear(kSlot);
        return;
    }
    const std::string fault = unreadable ? core::unreadableText(m_file) : core::badLinesText(m_file, read.badLines());
    if (m_goodTable) {
        m_warnings.set(kSlot, fault + ": діють попередні ключі");
        return;
    }
    m_table = read.refusingPlain();
    m_warnings.set(kSlot, fault + ": незашифровані повідомлення не приймаємо");
}

} // namespace dravnik::receivers
