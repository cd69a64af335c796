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
#include <system_error>

namespace dravnik::app {
namespace {

void complain(const std::string& text) { std::fprintf(stderr, "dravnik operators: %s\n", text.c_str()); }

void say(const std::string& text) { std::printf("%s\n", text.c_str()); }

std::string inQuotes(std::string_view name) { return "«" + std::string(name) + "»"; }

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

// What each change needs: the folder, the list as the file has it, and the log.
class Change final {
public:
    explicit Change(std::filesystem::path folder) : m_folder(std::move(folder)), m_log(m_folder) {}

    // False, with the reason told, when the list cannot be read.
    bool load(core::OperatorList& list) const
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
    int commit(const core::OperatorList& list, const std::string& details, const std::string& done)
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

private:
    static core::AuditEntry entry(std::string details)
    {
        return {core::SystemClock().now(), {}, std::string(core::audit_action::kOperators), std::move(details)};
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_file = m_folder / core::kOperatorsFileName;
    core::AuditLog m_log;
};

// The hash of a password asked for; empty, with the reason told, when there is none.
std::string newPasswordHash(std::string_view name, int& status)
{
    PasswordEntry entry = readNewPassword(name);
    if (!entry.password) {
        status = refuse(entry.problem);
        return {};
    }
    try {
        std::string hash = core::hashPassword(*entry.password);
        core::forgetPassword(*entry.password);
        return hash;
    } catch (const std::runtime_error& error) {
        core::forgetPassword(*entry.password);
        complain(error.what());
        status = 1;
        return {};
    }
}

int add(Change& change, const std::string& name, core::Role role)
{
    core::OperatorList list;
    if (!change.load(list)) {
        return 1;
    }
    if (const std::string problem = list.whyNotAdd(name, role); !problem.empty()) {
        return refuse(problem);
    }
    int status = 0;
    std::string hash = newPasswordHash(name, status);
    if (hash.empty()) {
        return status;
    }
    if (const std::string problem = list.add({name, role, std::move(hash)}); !problem.empty()) {
        return refuse(problem);
    }
    return change.commit(list, "додано " + inQuotes(name) + ", роль " + std::string(core::roleName(role)),
                         "Додано оператора " + inQuotes(name) + " (" + std::string(core::roleName(role)) + ").");
}

int changePassword(Change& change, const std::string& name)
{
    core::OperatorList list;
    if (!change.load(list)) {
        return 1;
    }
    const core::OperatorAccount* account = list.find(name);
    if (!account) {
        return refuse("оператора " + inQuotes(name) + " немає");
    }
    const std::string shownName = account->name;
    int status = 0;
    std::string hash = newPasswordHash(shownName, status);
    if (hash.empty()) {
        return status;
    }
    list.setPasswordHash(shownName, std::move(hash));
    return change.commit(list, "змінено пароль " + inQuotes(shownName), "Пароль оператора " + inQuotes(shownName) + " змінено.");
}

int changeRole(Change& change, const std::string& name, core::Role role)
{
    core::OperatorList list;
    if (!change.load(list)) {
        return 1;
    }
    const core::OperatorAccount* account = list.find(name);
    if (!account) {
        return refuse("оператора " + inQuotes(name) + " немає");
    }
    const std::string shownName = account->name;
    const core::Role before = account->role;
    if (before == role) {
        say("Оператор " + inQuotes(shownName) + " уже має роль " + std::string(core::roleName(role)) + ".");
        return 0;
    }
    if (const std::string problem = list.setRole(shownName, role); !problem.empty()) {
        return refuse(problem);
    }
    return change.commit(list,
                         "роль " + inQuotes(shownName) + ": " + std::string(core::roleName(before)) + " -> " +
                             std::string(core::roleName(role)),
                         "Роль оператора " + inQuotes(shownName) + ": " + std::string(core::roleName(role)) + ".");
}

int remove(Change& change, const std::string& name)
{
    core::OperatorList list;
    if (!change.load(list)) {
        return 1;
    }
    const core::OperatorAccount* account = list.find(name);
    if (!account) {
        return refuse("оператора " + inQuotes(name) + " немає");
    }
    const std::string shownName = account->name;
    const std::string role(core::roleName(account->role));
    if (const std::string problem = list.remove(shownName); !problem.empty()) {
        return refuse(problem);
    }
    return change.commit(list, "вилучено " + inQuotes(shownName) + ", роль " + role,
                         "Оператора " + inQuotes(shownName) + " вилучено.");
}

int list(const Change& change)
{
    core::OperatorList operators;
    if (!change.load(operators)) {
        return 1;
    }
    if (operators.empty()) {
        say("Операторів немає: пульт працює без входу.");
        return 0;
    }
    for (const core::OperatorAccount& account : operators.accounts()) {
        const std::string_view role = core::roleName(account.role);
        say(std::string(role) + std::string(10 - role.size(), ' ') + account.name);
    }
    return 0;
}

} // namespace

int runOperatorsCommand(const std::vector<std::string>& arguments)
{
    const CommandArguments parsed = parseCommandArguments(arguments, true);
    if (parsed.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    const std::string verb = parsed.words.empty() ? std::string{} : parsed.words.front();
    const bool named = verb == "add" || verb == "passwd" || verb == "role" || verb == "remove";
    const bool roleNeeded = verb == "add" || verb == "role";
    std::string error = parsed.error;
    if (error.empty() && !named && verb != "list") {
        error = verb.empty() ? "потрібна дія: add, passwd, role, remove або list" : "невідома дія: " + verb;
    } else if (error.empty() && parsed.words.size() != (named ? 2u : 1u)) {
        error = named ? "потрібне одне ім'я оператора (ім'я з пропусками беріть у лапки)" : "зайві слова після list";
    } else if (error.empty() && roleNeeded != !parsed.role.empty()) {
        error = roleNeeded ? "потрібна роль: --role operator|senior|admin" : "--role потрібен лише для add і role";
    }
    const std::optional<core::Role> role = core::parseRole(parsed.role);
    if (error.empty() && roleNeeded && !role) {
        error = "невідома роль: " + parsed.role + " (можна: operator, senior, admin)";
    }
    if (!error.empty()) {
        complain(error);
        std::fputs(usageText().c_str(), stderr);
        return 2;
    }

    const std::filesystem::path folder = parsed.workdir.empty() ? std::string(".") : parsed.workdir;
    std::error_code missing;
    if (!std::filesystem::is_directory(folder, missing)) {
        complain("теки немає: " + folder.string());
        return 1;
    }
    Change change(folder);
    const std::string name = named ? parsed.words[1] : std::string{};
    if (verb == "add") {
        return add(change, name, *role);
    }
    if (verb == "passwd") {
        return changePassword(change, name);
    }
    if (verb == "role") {
        return changeRole(change, name, *role);
    }
    if (verb == "remove") {
        return remove(change, name);
    }
    return list(change);
}

} // namespace dravnik::app
