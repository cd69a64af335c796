#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

inline constexpr std::string_view kOperatorsFileName = "Operators.txt";

// Each role may do what the one before it may, and more.
enum class Role { Operator, Senior, Admin };

// "operator", "senior", "admin": the words of Operators.txt and the command line.
std::optional<Role> parseRole(std::string_view word);
std::string_view roleName(Role role);
// The role as the operator reads it: "оператор", "старший оператор", "адміністратор".
std::string_view roleTitle(Role role);

inline constexpr std::size_t kOperatorNameMaxLength = 40; // characters

struct OperatorAccount {
    std::string name; // UTF-8
    Role role = Role::Operator;
    std::string passwordHash; // as hashPassword makes it; never the password

    friend bool operator==(const OperatorAccount&, const OperatorAccount&) = default;
};

// Why a name cannot be an operator's (Ukrainian), or empty when it can: it
// must be non-empty, without blanks at its ends, control characters or tabs,
// at most 40 characters, all of them in Windows-1251 (the file's code), and
// must not begin with "-" (which stands for "nobody" in the action log and
// would read as an option on the command line).
std::string operatorNameProblem(std::string_view name);

// Names are the same without regard to case, Cyrillic letters included.
bool sameOperatorName(std::string_view a, std::string_view b);

// The operators of a data folder as Operators.txt keeps them: one per line,
// "NAME<TAB>ROLE<TAB>HASH", Windows-1251 with CR LF. The file holds password
// hashes, so it is written for its owner alone (0600), in one step.
//
// While there are operators, one of them is an administrator: a change that
// would leave operators without one is refused, so the window's
// administration can never be locked away.
class OperatorList final {
public:
    OperatorList() = default;

    // A missing file is an empty list. Throws FileError, in Ukrainian with
    // the line's number, for a file that cannot be read or a line that does
    // not read: a broken file is never taken for "no operators".
    static OperatorList load(const std::filesystem::path& file);
    // Throws FileError.
    void save(const std::filesystem::path& file) const;

    const std::vector<OperatorAccount>& accounts() const { return m_accounts; }
    bool empty() const { return m_accounts.empty(); }
    const OperatorAccount* find(std::string_view name) const;

    // The account these name and password sign in to; nullptr otherwise.
    // An unknown name costs a whole password check too (against another
    // account's hash), so the time taken never tells which names exist.
    const OperatorAccount* authenticate(std::string_view name, std::string_view password) const;

    // Why an operator of this name and role cannot be added, or empty when
    // one can: asked before a password is asked for.
    std::string whyNotAdd(std::string_view name, Role role) const;

    // Each returns why it cannot be done (Ukrainian), or empty when done.
    std::string add(OperatorAccount account);
    std::string remove(std::string_view name);
    std::string setRole(std::string_view name, Role role);
    std::string setPasswordHash(std::string_view name, std::string hash);

private:
    OperatorAccount* findAccount(std::string_view name);
    bool adminRemainsWithout(const OperatorAccount* changed) const;

    std::vector<OperatorAccount> m_accounts;
};

} // namespace dravnik::core
