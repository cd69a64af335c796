#include "receivers/dc09/sia_keys.h"

#include "core/text_lines.h"
#include "receivers/dc09/account.h"
#include "receivers/dc09/aes_cbc.h"
#include "receivers/hex_text.h"

#include <algorithm>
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

SiaKeyEntry entryOf(const std::vector<std::string_view>& fields)
{
    SiaKeyEntry entry;
    if (fields.size() >= 2) {
        std::optional<std::string> key = fromHex(fields[1]);
        if (key && isAesKeyLength(key->size())) {
            entry.key = std::move(key);
        }
    }
    entry.encryptedOnly = std::find(fields.begin() + 1, fields.end(), "!") != fields.end();
    return entry;
}

} // namespace

SiaKeyTable SiaKeyTable::parse(std::string_view text)
{
    SiaKeyTable table;
    for (const std::string& line : core::splitLines(text)) {
        const std::vector<std::string_view> fields = words(line);
        if (fields.empty() || fields[0].front() == ';') {
            continue;
        }
        if (fields[0] == "*") {
            if (!table.m_everyAccount) {
                table.m_everyAccount = entryOf(fields);
            }
            continue;
        }
        table.m_entries.try_emplace(accountName(fields[0]), entryOf(fields));
    }
    return table;
}

std::optional<SiaKeyEntry> SiaKeyTable::find(std::string_view account) const
{
    const auto own = m_entries.find(accountName(account));
    if (own != m_entries.end()) {
        return own->second;
    }
    return m_everyAccount;
}

SiaKeyFile::SiaKeyFile(std::filesystem::path path) : m_file(std::move(path)) {}

std::optional<SiaKeyEntry> SiaKeyFile::find(std::string_view account)
{
    if (m_file.refresh()) {
        m_table = SiaKeyTable::parse(m_file.text());
    }
    return m_table.find(account);
}

} // namespace dravnik::receivers
