#include "core/operators.h"

#include "core/cp1251.h"
#include "core/durable_file.h"
#include "core/password_hash.h"
#include "core/text_lines.h"

#include <algorithm>
#include <array>
#include <utility>

namespace dravnik::core {
namespace {

struct RoleWords {
    Role role;
    std::string_view name;
    std::string_view title;
};

constexpr std::array<RoleWords, 3> kRoles{{
    {Role::Operator, "operator", "оператор"},
    {Role::Senior, "senior", "старший оператор"},
    {Role::Admin, "admin", "адміністратор"},
}};

// Windows-1251 capital letters and their small ones, beyond A-Z and А-Я.
constexpr std::array<std::pair<unsigned char, unsigned char>, 13> kOtherCapitals{{
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F},
    {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA}, {0xB2, 0xB3},
}};

unsigned char smallLetter(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) {
        return static_cast<unsigned char>(c + 0x20);
    }
    if (c == 0xAF) { // Ї
        return 0xBF;
    }
    if (c == 0xBD) { // Ѕ
        return 0xBE;
    }
    for (const auto& [capital, small] : kOtherCapitals) {
        if (c == capital) {
            return small;
        }
    }
    return c;
}

std::string folded(std::string_view name)
{
    std::string bytes = utf8ToCp1251(name);
    for (char& c : bytes) {
        c = static_cast<char>(smallLetter(static_cast<unsigned char>(c)));
    }
    return bytes;
}

bool isBlank(unsigned char c) { return c == ' ' || c == 0xA0; }

[[noreturn]] void failAt(const std::filesystem::path& file, std::size_t line, const std::string& problem)
{
    throw FileError(file.filename().string() + ", рядок " + std::to_string(line) + ": " + problem);
}

std::string inQuotes(std::string_view name) { return "«" + std::string(name) + "»"; }

} // namespace

std::optional<Role> parseRole(std::string_view word)
{
    for (const RoleWords& r : kRoles) {
        if (r.name == word) {
            return r.role;
        }
    }
    return std::nullopt;
}

std::string_view roleName(Role role) { return kRoles[static_cast<std::size_t>(role)].name; }

std::string_view roleTitle(Role role) { return kRoles[static_cast<std::size_t>(role)].title; }

std::string operatorNameProblem(std::string_view name)
{
    if (name.empty()) {
        return "ім'я порожнє";
    }
    if (!isPlainCp1251Text(name)) {
        return "в імені є табуляція, керівні знаки або знаки, яких немає в кодуванні Windows-1251";
    }
    const std::string bytes = utf8ToCp1251(name);
    if (isBlank(static_cast<unsigned char>(bytes.front())) || isBlank(static_cast<unsigned char>(bytes.back()))) {
        return "ім'я починається або закінчується пропуском";
    }
    if (bytes.front() == '-') {
        return "ім'я не може починатися з «-»";
    }
    if (bytes.size() > kOperatorNameMaxLength) {
        return "ім'я довше за " + std::to_string(kOperatorNameMaxLength) + " знаків";
    }
    return {};
}

bool sameOperatorName(std::string_view a, std::string_view b) { return folded(a) == folded(b); }

OperatorList OperatorList::load(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error) && !error) {
        return {};
    }
    OperatorList list;
    const std::vector<std::string> lines = splitLines(readWholeFile(file));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) {
            continue; // a blank line left by a hand edit
        }
        const std::size_t first = line.find('\t');
        const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos) {
            failAt(file, i + 1, "очікувалося «ім'я<TAB>роль<TAB>геш пароля»");
        }
        OperatorAccount account;
        account.name = cp1251ToUtf8(std::string_view(line).substr(0, first));
        const std::string_view roleWord = std::string_view(line).substr(first + 1, second - first - 1);
        account.passwordHash = line.substr(second + 1);
        if (const std::string problem = operatorNameProblem(account.name); !problem.empty()) {
            failAt(file, i + 1, problem);
        }
        const std::optional<Role> role = parseRole(roleWord);
        if (!role) {
            failAt(file, i + 1, "невідома роль " + inQuotes(cp1251ToUtf8(roleWord)) + " (operator, senior або admin)");
        }
        account.role = *role;
        if (!isPasswordHash(account.passwordHash)) {
            failAt(file, i + 1, "геш пароля має невідомий вигляд");
        }
        if (list.find(account.name)) {
            failAt(file, i + 1, "оператор " + inQuotes(account.name) + " уже є вище");
        }
        list.m_accounts.push_back(std::move(account));
    }
    return list;
}

void OperatorList::save(const std::filesystem::path& file) const
{
    std::string bytes;
    for (const OperatorAccount& account : m_accounts) {
        bytes += utf8ToCp1251(account.name);
        bytes += '\t';
        bytes += roleName(account.role);
        bytes += '\t';
        bytes += account.passwordHash;
        bytes += "\r\n";
    }
    replaceFileDurably(file, bytes, FileAccess::OwnerOnly);
}

const OperatorAccount* OperatorList::find(std::string_view name) const
{
    const std::string key = folded(name);
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(),
                                    [&](const OperatorAccount& account) { return folded(account.name) == key; });
    return found == m_accounts.end() ? nullptr : &*found;
}

const OperatorAccount* OperatorList::authenticate(std::string_view name, std::string_view password) const
{
    if (m_accounts.empty()) {
        return nullptr;
    }
    // An unknown name is checked against someone's hash, at its real cost, and fails.
    const OperatorAccount* account = find(name);
    const bool matches = verifyPassword((account ? *account : m_accounts.front()).passwordHash, password);
    return account && matches ? account : nullptr;
}

OperatorAccount* OperatorList::findAccount(std::string_view name)
{
    return const_cast<OperatorAccount*>(std::as_const(*this).find(name));
}

bool OperatorList::adminRemainsWithout(const OperatorAccount* changed) const
{
    return std::any_of(m_accounts.begin(), m_accounts.end(), [changed](const OperatorAccount& account) {
        return &account != changed && account.role == Role::Admin;
    });
}

std::string OperatorList::whyNotAdd(std::string_view name, Role role) const
{
    if (std::string problem = operatorNameProblem(name); !problem.empty()) {
        return problem;
    }
    if (const OperatorAccount* existing = find(name)) {
        return "оператор " + inQuotes(existing->name) + " уже є";
    }
    if (role != Role::Admin && !adminRemainsWithout(nullptr)) {
        return "першим має бути адміністратор (роль admin): без нього ніхто не зможе керувати пультом";
    }
    return {};
}

std::string OperatorList::add(OperatorAccount account)
{
    if (std::string problem = whyNotAdd(account.name, account.role); !problem.empty()) {
        return problem;
    }
    if (!isPasswordHash(account.passwordHash)) {
        return "геш пароля має невідомий вигляд";
    }
    m_accounts.push_back(std::move(account));
    return {};
}

std::string OperatorList::remove(std::string_view name)
{
    OperatorAccount* account = findAccount(name);
    if (!account) {
        return "оператора " + inQuotes(name) + " немає";
    }
    if (account->role == Role::Admin && m_accounts.size() > 1 && !adminRemainsWithout(account)) {
        return "це останній адміністратор: спершу призначте іншого або приберіть решту операторів";
    }
    m_accounts.erase(m_accounts.begin() + (account - m_accounts.data()));
    return {};
}

std::string OperatorList::setRole(std::string_view name, Role role)
{
    OperatorAccount* account = findAccount(name);
    if (!account) {
        return "оператора " + inQuotes(name) + " немає";
    }
    if (account->role == Role::Admin && role != Role::Admin && !adminRemainsWithout(account)) {
        return "це останній адміністратор: спершу призначте іншого";
    }
    account->role = role;
    return {};
}

std::string OperatorList::setPasswordHash(std::string_view name, std::string hash)
{
    OperatorAccount* account = findAccount(name);
    if (!account) {
        return "оператора " + inQuotes(name) + " немає";
    }
    if (!isPasswordHash(hash)) {
        return "геш пароля має невідомий вигляд";
    }
    account->passwordHash = std::move(hash);
    return {};
}

} // namespace dravnik::core
