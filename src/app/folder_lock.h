#pragma once

#include <filesystem>
#include <string>

namespace dravnik::app {

inline constexpr const char* kFolderLockFile = "dravnik.lock";

// One console per data folder: two writers on one journal could interleave
// or lose lines. The lock is the kernel's (flock) on a small file in the
// folder, so it ends with the process however that ends: a crashed console
// never blocks the next start.
class FolderLock final {
public:
    enum class Outcome {
        Held,        // this console has the folder
        InUse,       // another console has it
        Unavailable, // no lock file could be opened (a read-only folder): nothing to guard
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The lock of the folder; errorText says why for Unavailable.
    Outcome acquire(const std::filesystem::path& folder);
    const std::string& errorText() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

// What a console refused for a folder in use tells the operator.
std::string folderInUseText(const std::filesystem::path& folder);

} // namespace dravnik::app
