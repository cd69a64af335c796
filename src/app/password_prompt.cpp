#include "app/password_prompt.h"

#include "core/password_hash.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace dravnik::app {
namespace {

// One line from standard input without its break, read a byte at a time so
// nothing past it is taken; nullopt at the end of input before any line.
std::optional<std::string> readLine()
{
    std::string line;
    char c = 0;
    for (;;) {
        const auto got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (line.empty()) {
                return std::nullopt;
            }
            break;
        }
        if (c == '\n') {
            break;
        }
        // Past the longest password: the rest is read and dropped, so the
        // rules refuse it instead of its end being taken for the next answer.
        if (line.size() <= core::kPasswordMaxLength) {
            line.push_back(c);
        }
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

termios g_saved{};

// A stop while echo is off must not leave the terminal blind.
extern "C" void restoreEchoAndStop(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The terminal without echo while it lives.
class EchoOff final {
public:
    EchoOff()
    {
        if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) {
            return;
        }
        m_active = true;
        for (const int signal : kStops) {
            std::signal(signal, restoreEchoAndStop);
        }
        termios quiet = g_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (m_active) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
            for (const int signal : kStops) {
                std::signal(signal, SIG_DFL);
            }
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    bool m_active = false;
};

// Echo goes off before the prompt shows, so nothing typed after it echoes.
std::optional<std::string> ask(const std::string& prompt)
{
    const EchoOff quiet;
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    return readLine();
}

} // namespace

PasswordEntry readNewPassword(std::string_view name)
{
    PasswordEntry entry;
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    std::optional<std::string> password =
        terminal ? ask("Новий пароль для «" + std::string(name) + "»: ") : readLine();
    if (!password) {
        entry.problem = "пароль не введено";
        return entry;
    }
    if (std::string problem = core::passwordProblem(*password); !problem.empty()) {
        core::forgetPassword(*password);
        entry.problem = std::move(problem);
        return entry;
    }
    if (terminal) {
        std::optional<std::string> again = ask("Ще раз: ");
        const bool same = again && *again == *password;
        if (again) {
            core::forgetPassword(*again);
        }
        if (!same) {
            core::forgetPassword(*password);
            entry.problem = "паролі не збігаються";
            return entry;
        }
    }
    entry.password = std::move(password);
    return entry;
}

} // namespace dravnik::app
