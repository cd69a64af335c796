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
    const std::variant<std::filesystem::path, int> found = folderOfAction(kCommand, "verify", arguments, usageText());
    if (const int* status = std::get_if<int>(&found)) {
        return *status;
    }
    const std::filesystem::path& folder = std::get<std::filesystem::path>(found);
    const core::AuditCheck check = core::verifyAuditLog(folder);
    if (!check.intact) {
        std::printf("Журнал дій порушено: %s (цілих рядків перед ним: %lld).\n", check.firstBroken.c_str(),
                    check.linesChecked);
        return 1;
    }
    std::printf("Журнал дій цілий: перевірено рядків: %lld.\n", check.linesChecked);
    return 0;
}

} // namespace dravnik::app
