#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dravnik::app {

// The operator's warning about files that hold keys or passwords and that
// others on the computer may read; empty when every one is private or absent.
std::string openSecretsWarning(const std::vector<std::filesystem::path>& files);

} // namespace dravnik::app
