#include "core/operator_session.h"

#include "core/durable_file.h"
#include "core/password_hash.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace dravnik::core {
namespace {

constexpr long long kFirstWaitSeconds = 5;
constexpr long long kLongestWaitSeconds = 60;

std::string described(const OperatorSession::SignedIn& who)
{
    return who.name + " (" + std::string(roleTitle(who.role)) + ")";
}

} // namespace

OperatorSession::OperatorSession(std::filesystem::path workFolder, const Clock& clock, Background background)
    : m_folder(std::move(workFolder)), m_clock(clock), m_background(std::move(background)), m_audit(m_folder)
{
}

void OperatorSession::reload()
{
    OperatorList operators;
    try {
        operators = OperatorList::load(m_folder / kOperatorsFileName);
    } catch (const FileError& error) {
        m_broken = error.what();
        m_signedIn.reset();
        changed();
        throw;
    }
    m_broken.clear();
    DispositionList dispositions = DispositionList::load(m_folder / kDispositionsFileName);
    m_operators = std::move(operators);
    m_dispositions = std::move(dispositions);
    if (m_signedIn) {
        const OperatorAccount* account = m_operators.find(m_signedIn->name);
        if (account == nullptr) {
            m_signedIn.reset();
        } else {
            m_signedIn->role = account->role;
        }
    }
    changed();
}

long long OperatorSession::secondsToWait() const
{
    if (m_failedInARow < kFreeTries) {
        return 0;
    }
    const int doublings = std::min(m_failedInARow - kFreeTries, 4);
    const long long wait = std::min(kFirstWaitSeconds << doublings, kLongestWaitSeconds);
    return std::max(0LL, wait - secondsBetween(m_lastFailure, m_clock.now()));
}

void OperatorSession::append(std::string_view word, const std::string& details)
{
    appendAs(operatorName(), word, details);
}

void OperatorSession::appendAs(const std::string& name, std::string_view word, const std::string& details)
{
    m_audit.append(AuditEntry{m_clock.now(), name, std::string(word), details});
}

void OperatorSession::signIn(const std::string& name, std::string password, int waitingAlarms,
                             std::function<void(const std::string& error)> done)
{
    const auto fail = [&](const std::string& error) {
        forgetPassword(password);
        done(error);
    };
    if (m_checking) {
        fail("Попередній вхід ще перевіряється");
        return;
    }
    try {
        reload();
        if (const long long wait = secondsToWait(); wait > 0) {
            append(audit_action::kSignInFailed, name + ": зарано після невдалих спроб");
            fail("Забагато невдалих спроб: спробуйте через " + std::to_string(wait) + " с");
            return;
        }
    } catch (const FileError& error) {
        fail(error.what());
        return;
    }
    const bool known = m_operators.find(name) != nullptr;
    auto verified = std::make_shared<bool>(false);
    auto secret = std::make_shared<std::string>(std::move(password));
    m_checking = true;
    // The list is copied for the check: the desk may read it again meanwhile.
    // A wrong name costs as long as a wrong password and tells nothing.
    m_background(
        [verified, secret, operators = m_operators, name] {
            *verified = operators.authenticate(name, *secret) != nullptr;
            forgetPassword(*secret);
        },
        [this, verified, name, waitingAlarms, known, done = std::move(done)] {
            m_checking = false;
            const OperatorAccount* account = known ? m_operators.find(name) : nullptr;
            try {
                if (!*verified || account == nullptr) {
                    ++m_failedInARow;
                    m_lastFailure = m_clock.now();
                    append(audit_action::kSignInFailed, name);
                    done("Невірне ім'я або пароль");
                    return;
                }
                const SignedIn next{account->name, account->role};
                if (m_signedIn && !sameOperatorName(m_signedIn->name, next.name)) {
                    append(audit_action::kShiftChange, described(*m_signedIn) + " -> " + described(next) +
                                                           "; чекають підтвердження: " +
                                                           std::to_string(waitingAlarms));
                } else {
                    appendAs(next.name, audit_action::kSignIn, described(next));
                }
                m_signedIn = next;
                m_failedInARow = 0;
            } catch (const FileError& error) {
                done(std::string("Вхід не записано в журнал дій: ") + error.what());
                return;
            }
            changed();
            done({});
        });
}

void OperatorSession::signOut()
{
    if (!m_signedIn) {
        return;
    }
    append(audit_action::kSignOut, described(*m_signedIn));
    m_signedIn.reset();
    changed();
}

void OperatorSession::verifyElsewhere(const std::string& name, std::string password, const std::string& where,
                                      std::function<void(std::optional<SignedIn>, const std::string&)> done)
{
    try {
        reload();
        if (!operatorsDefined()) {
            // A desk without operators asks nobody for a password: the seat goes by the name given.
            forgetPassword(password);
            done(SignedIn{name, Role::Operator}, {});
            return;
        }
        if (const long long wait = secondsToWait(); wait > 0) {
            forgetPassword(password);
            appendAs(name, audit_action::kSignInFailed, where + ": зарано після невдалих спроб");
            done(std::nullopt, "Забагато невдалих спроб: спробуйте через " + std::to_string(wait) + " с");
            return;
        }
    } catch (const FileError& error) {
        forgetPassword(password);
        done(std::nullopt, error.what());
        return;
    }
    auto verified = std::make_shared<bool>(false);
    auto secret = std::make_shared<std::string>(std::move(password));
    m_background(
        [verified, secret, operators = m_operators, name] {
            *verified = operators.authenticate(name, *secret) != nullptr;
            forgetPassword(*secret);
        },
        [this, verified, name, where, done = std::move(done)] {
            const OperatorAccount* account = *verified ? m_operators.find(name) : nullptr;
            try {
                if (account == nullptr) {
                    ++m_failedInARow;
                    m_lastFailure = m_clock.now();
                    appendAs({}, audit_action::kSignInFailed, name + "; " + where);
                    done(std::nullopt, "Невірне ім'я або пароль");
                    return;
                }
                const SignedIn who{account->name, account->role};
                appendAs(who.name, audit_action::kSignIn, described(who) + "; " + where);
                m_failedInARow = 0;
                done(who, {});
            } catch (const FileError& error) {
                done(std::nullopt, std::string("Вхід не записано в журнал дій: ") + error.what());
            }
        });
}

void OperatorSession::recordAs(const std::string& name, std::string_view word, const std::string& details)
{
    if (operatorsDefined()) {
        appendAs(name, word, details);
    }
}

void OperatorSession::permitAs(const std::optional<SignedIn>& who, OperatorAction action, std::string_view word,
                               const std::string& details)
{
    if (!operatorsDefined()) {
        return;
    }
    checkAs(who, action, details);
    appendAs(who ? who->name : std::string{}, word, details);
}

void OperatorSession::check(OperatorAction action, const std::string& details) { checkAs(m_signedIn, action, details); }

void OperatorSession::checkAs(const std::optional<SignedIn>& who, OperatorAction action, const std::string& details)
{
    if (!operatorsDefined()) {
        return;
    }
    const std::optional<Role> role = who ? std::optional(who->role) : std::nullopt;
    if (!m_broken.empty() || !mayDo(role, action)) {
        try {
            appendAs(who ? who->name : std::string{}, audit_action::kRefused,
                     std::string(actionTitle(action)) + (details.empty() ? "" : ": " + details));
        } catch (const FileError&) {
            // Refused either way; the refusal itself could not be kept.
        }
        throw std::runtime_error(m_broken.empty() ? refusalText(role, action)
                                                  : "Список операторів не читається: " + m_broken);
    }
}

void OperatorSession::permit(OperatorAction action, std::string_view word, const std::string& details)
{
    if (!operatorsDefined()) {
        return;
    }
    check(action, details);
    append(word, details);
}

void OperatorSession::record(std::string_view word, const std::string& details)
{
    if (operatorsDefined()) {
        append(word, details);
    }
}

void OperatorSession::saveOperators(const OperatorList& operators, const std::string& details)
{
    permit(OperatorAction::Operators, audit_action::kOperators, details);
    operators.save(m_folder / kOperatorsFileName);
    reload();
}

void OperatorSession::saveDispositions(const DispositionList& dispositions, const std::string& details)
{
    permit(OperatorAction::Operators, audit_action::kOperators, details);
    dispositions.save(m_folder / kDispositionsFileName);
    m_dispositions = dispositions;
    changed();
}

} // namespace dravnik::core
