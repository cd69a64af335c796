#include "app/operators_command.h"

#include "app/command_arguments.h"
#include "app/password_prompt.h"
#include "core/audit_log.h"
#include "core/durable_file.h"
#include "core/operators.h"
#include "core/password_hash.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace dravnik::app {
namespace {

constexpr std::string_view kCommand = "operators";

void complain(const std::string& text) { tellError(kCommand, text); }

void say(const std::string& text) { std::printf("%s\n", text.c_str()); }

std::string inQuotes(std::string_view name) { return "«" + std::string(name) + "»"; }

std::string roleWord(core::Role role) { return std::string(core::roleName(role)); }

std::string usageText()
{
    return "Використання:\n"
           "  dravnik operators add ІМ'Я --role operator|senior|admin [--workdir ТЕКА]\n"
           "  dravnik operators passwd ІМ'Я [--workdir ТЕКА]\n"
           "  dravnik operators role ІМ'Я --role operator|senior|admin [--workdir ТЕКА]\n"
           "  dravnik operators remove ІМ'Я [--workdir ТЕКА]\n"
           "  dravnik operators list [--workdir ТЕКА]\n"
           "Оператори пульта в Operators.txt теки даних (типово поточної). Без операторів\n"
           "пульт працює без входу. Пароль запитується двічі без відлуння в терміналі,\n"
           "інакше читається один рядок зі стандартного входу. Кожна зміна йде в журнал дій.\n\n"
           "Код виходу: 0 — зроблено, 1 — файл не прочитано або не записано, 2 — команду\n"
           "не можна виконати так, як її дано.\n";
}

int refuse(const std::string& text)
{
    complain(text);
    return 2;
}

// The list of a data folder as its file has it, and the way a change of it
// goes on record and into the file.
class OperatorsFile final {
public:
    explicit OperatorsFile(const std::filesystem::path& folder)
        : m_file(folder / core::kOperatorsFileName), m_log(folder)
    {
    }

    // False, with the reason told, when the list cannot be read.
    bool load()
    {
        try {
            list = core::OperatorList::load(m_file);
            return true;
        } catch (const core::FileError& error) {
            complain(std::string("список операторів не прочитано: ") + error.what());
            return false;
        }
    }

    // The change goes on record first and counts once the list is saved.
    int commit(const std::string& details, const std::string& done)
    {
        try {
            m_log.append(entry(details + " (командний рядок)"));
        } catch (const core::FileError& error) {
            complain(std::string("журнал дій недоступний, нічого не змінено: ") + error.what());
            return 1;
        }
        try {
            list.save(m_file);
        } catch (const core::FileError& error) {
            complain(std::string("список операторів не записано: ") + error.what());
            try {
                m_log.append(entry("не збережено: " + details + " (командний рядок)"));
            } catch (const core::FileError&) {
                // Already told: the change did not happen.
            }
            return 1;
        }
        say(done);
        return 0;
    }

    core::OperatorList list;

private:
    static core::AuditEntry entry(std::string details)
    {
        return {core::SystemClock().now(), {}, std::string(core::audit_action::kOperators), std::move(details)};
    }

    std::filesystem::path m_file;
    core::AuditLog m_log;
};

// The hash of a new password asked for; nullopt, with the exit status set
// and the reason told, when there is none.
std::optional<std::string> newPasswordHash(std::string_view name, int& status)
{
    PasswordEntry entry = readNewPassword(name);
    if (!entry.password) {
        status = refuse(entry.problem);
        return std::nullopt;
    }
    try {
        std::string hash = core::hashPassword(*entry.password);
        core::forgetPassword(*entry.password);
        return hash;
    } catch (const std::runtime_error& error) {
        core::forgetPassword(*entry.password);
        complain(error.what());
        status = 1;
        return std::nullopt;
    }
}

int add(OperatorsFile& file, const std::string& name, core::Role role)
{
    if (const std::string problem = file.list.whyNotAdd(name, role); !problem.empty()) {
        return refuse(problem);
    }
    int status = 0;
    std::optional<std::string> hash = newPasswordHash(name, status);
    if (!hash) {
        return status;
    }
    if (const std::string problem = file.list.add({name, role, std::move(*hash)}); !problem.empty()) {
        return refuse(problem);
    }
    return file.commit("додано " + inQuotes(name) + ", роль " + roleWord(role),
                       "Додано оператора " + inQuotes(name) + " (" + roleWord(role) + ").");
}

// name: as the list has it.
int changePassword(OperatorsFile& file, const std::string& name)
{
    int status = 0;
    std::optional<std::string> hash = newPasswordHash(name, status);
    if (!hash) {
        return status;
    }
    file.list.setPasswordHash(name, std::move(*hash));
    return file.commit("змінено пароль " + inQuotes(name), "Пароль оператора " + inQuotes(name) + " змінено.");
}

int changeRole(OperatorsFile& file, const core::OperatorAccount& account, core::Role role)
{
    const std::string name = account.name;
    const core::Role before = account.role;
    if (before == role) {
        say("Оператор " + inQuotes(name) + " уже має роль " + roleWord(role) + ".");
        return 0;
    }
    if (const std::string problem = file.list.setRole(name, role); !problem.empty()) {
        return refuse(problem);
    }
    return file.commit("роль " + inQuotes(name) + ": " + roleWord(before) + " -> " + roleWord(role),
                       "Роль оператора " + inQuotes(name) + ": " + roleWord(role) + ".");
}

int remove(OperatorsFile& file, const core::OperatorAccount& account)
{
    const std::string name = account.name;
    const std::string details = "вилучено " + inQuotes(name) + ", роль " + roleWord(account.role);
    if (const std::string problem = file.list.remove(name); !problem.empty()) {
        return refuse(problem);
    }
    return file.commit(details, "Оператора " + inQuotes(name) + " вилучено.");
}

int show(const core::OperatorList& list)
{
    if (list.empty()) {
        say("Операторів немає: пульт працює без входу.");
        return 0;
    }
    for (const core::OperatorAccount& account : list.accounts()) {
        const std::string role = roleWord(account.role);
        say(role + std::string(10 - role.size(), ' ') + account.name);
    }
    return 0;
}

// Files made here belong to whoever runs the command: made by another user
// (root, say) in the console's folder, Operators.txt (0600) and Audit.txt
// would be closed to the console.
std::string foreignFolderProblem(const std::filesystem::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || info.st_uid == ::geteuid()) {
        return {};
    }
    return "тека " + folder.string() + " належить іншому користувачеві: запустіть команду від імені власника теки, " +
           "щоб пульт міг читати Operators.txt і писати журнал дій";
}

// What is wrong with the command line, or empty.
std::string commandLineProblem(const CommandArguments& parsed)
{
    if (!parsed.error.empty()) {
        return parsed.error;
    }
    const std::string verb = parsed.words.empty() ? std::string{} : parsed.words.front();
    const bool named = verb == "add" || verb == "passwd" || verb == "role" || verb == "remove";
    const bool roleNeeded = verb == "add" || verb == "role";
    if (!named && verb != "list") {
        return verb.empty() ? "потрібна дія: add, passwd, role, remove або list" : "невідома дія: " + verb;
    }
    if (parsed.words.size() != (named ? 2u : 1u)) {
        return named ? "потрібне одне ім'я оператора (ім'я з пропусками беріть у лапки)" : "зайві слова після list";
    }
    if (roleNeeded == parsed.role.empty()) {
        return roleNeeded ? "потрібна роль: --role operator|senior|admin" : "--role потрібен лише для add і role";
    }
    if (roleNeeded && !core::parseRole(parsed.role)) {
        return "невідома роль: " + parsed.role + " (можна: operator, senior, admin)";
    }
    return {};
}

} // namespace

int runOperatorsCommand(const std::vector<std::string>& arguments)
{
    const CommandArguments parsed = parseCommandArguments(arguments, true);
    if (parsed.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (const std::string problem = commandLineProblem(parsed); !problem.empty()) {
        return refuseCommandLine(kCommand, problem, usageText());
    }
    const std::optional<std::filesystem::path> folder = dataFolder(kCommand, parsed.workdir);
    if (!folder) {
        return 1;
    }
    if (const std::string problem = foreignFolderProblem(*folder); !problem.empty()) {
        complain(problem);
        return 1;
    }
    OperatorsFile file(*folder);
    if (!file.load()) {
        return 1;
    }
    const std::string& verb = parsed.words.front();
    if (verb == "list") {
        return show(file.list);
    }
    const std::string& name = parsed.words[1];
    const std::optional<core::Role> role = core::parseRole(parsed.role);
    if (verb == "add") {
        return add(file, name, *role);
    }
    const core::OperatorAccount* account = file.list.find(name);
    if (!account) {
        return refuse("оператора " + inQuotes(name) + " немає");
    }
    if (verb == "passwd") {
        return changePassword(file, account->name);
    }
    if (verb == "role") {
        return changeRole(file, *account, *role);
    }
    return remove(file, *account);
}

} // namespace dravnik::app
