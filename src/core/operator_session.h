#pragma once

#include "core/audit_log.h"
#include "core/clock.h"
#include "core/dispositions.h"
#include "core/operator_roles.h"
#include "core/operators.h"
#include "core/signal.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dravnik::core {

// Who is on duty at the desk and what they may do, with every action on
// record. A desk whose Operators.txt names nobody asks nothing and records
// nothing, as before operators existed. With operators, an action counts
// only once it is in the action log; an action the signed-in role may not
// do (or any, with nobody signed in) is refused and recorded.
//
// A password is checked away from the desk's thread (the check is memory-
// hard and takes a good part of a second), so reports are answered on
// meanwhile; the outcome comes back on the desk's thread.
class OperatorSession final {
public:
    struct SignedIn {
        std::string name; // as Operators.txt spells it
        Role role = Role::Operator;
    };
    // Runs work away from the desk's thread, then done on it.
    using Background = std::function<void(std::function<void()> work, std::function<void()> done)>;

    // After this many wrong tries in a row, further tries wait, longer each time.
    static constexpr int kFreeTries = 3;

    OperatorSession(std::filesystem::path workFolder, const Clock& clock, Background background);

    // Operators.txt (and Dispositions.txt) again; throws FileError with the
    // operator's text for a file that cannot be used. Someone signed in who
    // is no longer listed is signed out; a changed role applies at once.
    void reload();

    // True too while Operators.txt cannot be read: a broken file never opens
    // the desk to everyone; nobody signs in until it is mended.
    bool operatorsDefined() const { return !m_operators.empty() || !m_broken.empty(); }
    const OperatorList& operators() const { return m_operators; }
    const DispositionList& dispositions() const { return m_dispositions; }
    const std::optional<SignedIn>& signedIn() const { return m_signedIn; }
    // The name an action is recorded under; empty with nobody signed in.
    std::string operatorName() const { return m_signedIn ? m_signedIn->name : std::string{}; }

    // Checks the password and signs the operator in (a shift change when
    // someone else was signed in; waitingAlarms is what passes to the new
    // one). done(error): empty on success, else the operator's text.
    void signIn(const std::string& name, std::string password, int waitingAlarms,
                std::function<void(const std::string& error)> done);
    // Throws FileError when it cannot be recorded; nobody is then signed out.
    void signOut();

    // An operator signing in at another seat (`where`, for the record): the
    // password checked as for the desk, the desk's own operator unchanged.
    // done(who, error): who is empty on failure, error the operator's text.
    void verifyElsewhere(const std::string& name, std::string password, const std::string& where,
                         std::function<void(std::optional<SignedIn> who, const std::string& error)> done);
    // record under another name (an operator at another seat; empty: nobody).
    void recordAs(const std::string& name, std::string_view word, const std::string& details);
    // permit for an operator signed in at another seat (nobody: nullopt).
    void permitAs(const std::optional<SignedIn>& who, OperatorAction action, std::string_view word,
                  const std::string& details);

    // Whether the action may go ahead now: recorded first (action word and
    // details) when operators are defined. Throws FileError when the record
    // cannot be written, and std::runtime_error with the refusal text when
    // the role may not do it (the refusal recorded).
    void permit(OperatorAction action, std::string_view word, const std::string& details);
    // The same question without recording the action (a field being typed
    // into: its change is recorded once, when it is finished).
    void check(OperatorAction action, const std::string& details);
    // Records what was done without a question of rights (a step of a
    // plan, say); nothing without operators. Throws FileError.
    void record(std::string_view word, const std::string& details);

    // For an administrator: the lists saved and the change recorded.
    void saveOperators(const OperatorList& operators, const std::string& details); // throws FileError
    void saveDispositions(const DispositionList& dispositions, const std::string& details); // throws FileError

    Signal<> changed; // signed in or out, or the operators changed

private:
    long long secondsToWait() const;
    void checkAs(const std::optional<SignedIn>& who, OperatorAction action, const std::string& details);
    void append(std::string_view word, const std::string& details);
    void appendAs(const std::string& name, std::string_view word, const std::string& details);

    std::filesystem::path m_folder;
    const Clock& m_clock;
    Background m_background;
    OperatorList m_operators;
    DispositionList m_dispositions;
    AuditLog m_audit;
    std::optional<SignedIn> m_signedIn;
    int m_failedInARow = 0;
    LocalDateTime m_lastFailure;
    bool m_checking = false;
    std::string m_broken; // why Operators.txt could not be used; empty when it could
};

} // namespace dravnik::core
