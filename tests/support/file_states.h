#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dravnik::testing {

// The states an operator's data file may be found in, each made at a path
// with the text a readable file would hold. Mode 000 keeps out every user
// but root (the tests may run as root): then only the read that fails
// stands for it.
struct FileState {
    const char* name;
    const char* problem; // what the console says of it; empty when the text can be read
    void (*make)(const std::filesystem::path& path, const std::string& text);
    bool readable() const { return *problem == '\0'; }
};

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::vector<FileState> fileStates()
{
    std::vector<FileState> states = {
        {"a plain file", "", [](const auto& path, const std::string& text) { writeBytes(path, text); }},
        {"a file with a UTF-8 BOM", "",
         [](const auto& path, const std::string& text) { writeBytes(path, "\xEF\xBB\xBF" + text); }},
        {"a folder", "не файл", [](const auto& path, const std::string&) { std::filesystem::create_directory(path); }},
        {"a named pipe", "не файл", [](const auto& path, const std::string&) { ::mkfifo(path.c_str(), 0644); }},
        {"a link to nothing", "посилання нікуди не веде",
         [](const auto& path, const std::string&) { std::filesystem::create_symlink(path.string() + ".gone", path); }},
        // Opens as a regular file; reading its first page fails (EIO).
        {"a file whose read fails", "помилка читання",
         [](const auto& path, const std::string&) { std::filesystem::create_symlink("/proc/self/mem", path); }},
    };
    if (::geteuid() != 0) {
        states.push_back({"a file of mode 000", "немає доступу", [](const auto& path, const std::string& text) {
                              writeBytes(path, text);
                              std::filesystem::permissions(path, std::filesystem::perms::none);
                          }});
    }
    return states;
}

} // namespace dravnik::testing
