#include "app/audit_command.h"

#include "app/command_arguments.h"
#include "core/audit_log.h"

#include <cstdio>

namespace dravnik::app {
namespace {

constexpr std::string_view kCommand = "audit";

std::string usageText()
{
    return "Використання: dravnik audit verify [--workdir ТЕКА]\n"
           "Перевіряє ланцюжок журналу дій: History/дд.мм.рр.audit.txt за датами, потім Audit.txt\n"
           "теки даних (типово поточної). Змінений, вилучений або переставлений рядок рве ланцюжок.\n\n"
           "Код виходу: 0 — ланцюжок цілий, 1 — ланцюжок порушено або теки немає, 2 — помилка\n"
           "в параметрах.\n";
}

} // namespace

int runAuditCommand(const std::vector<std::string>& arguments)
{
    const CommandArguments parsed = parseCommandArguments(arguments, false);
    if (parsed.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    std::string error = parsed.error;
    if (error.empty() && (parsed.words.size() != 1 || parsed.words.front() != "verify")) {
        error = parsed.words.empty() ? "потрібна дія: verify" : "невідома дія: " + parsed.words.front();
    }
    if (!error.empty()) {
        return refuseCommandLine(kCommand, error, usageText());
    }
    const std::optional<std::filesystem::path> folder = dataFolder(kCommand, parsed);
    if (!folder) {
        return 1;
    }
    const core::AuditCheck check = core::verifyAuditLog(*folder);
    if (!check.intact) {
        std::printf("Журнал дій порушено: %s (цілих рядків перед ним: %lld).\n", check.firstBroken.c_str(),
                    check.linesChecked);
        return 1;
    }
    std::printf("Журнал дій цілий: перевірено рядків: %lld.\n", check.linesChecked);
    return 0;
}

} // namespace dravnik::app
