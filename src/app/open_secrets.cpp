#include "app/open_secrets.h"

#include "core/durable_file.h"

namespace dravnik::app {

std::string openSecretsWarning(const std::vector<std::filesystem::path>& files)
{
    std::string names;
    for (const std::filesystem::path& file : files) {
        if (!file.empty() && core::readableByOthers(file)) {
            names += (names.empty() ? "" : ", ") + file.string();
        }
    }
    return names.empty() ? std::string{} : "Ключі й паролі відкриті іншим: " + names + " (chmod 600)";
}

} // namespace dravnik::app
