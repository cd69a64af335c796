#include "app/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dravnik::app {

FolderLock::~FolderLock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

FolderLock::Outcome FolderLock::acquire(const std::filesystem::path& folder)
{
    const std::string path = (folder / kFolderLockFile).string();
    // Opened without truncating: a console refused here changes nothing.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        m_error = path + ": " + std::strerror(errno);
        return Outcome::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return Outcome::InUse;
        }
        m_error = path + ": " + std::strerror(error);
        return Outcome::Unavailable;
    }
    m_fd = fd;
    // Who holds it, for a person who looks; nothing reads it back.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(m_fd, 0) != 0 || ::write(m_fd, pid.data(), pid.size()) < 0) {
        // The lock holds without the note.
    }
    return Outcome::Held;
}

std::string folderInUseText(const std::filesystem::path& folder)
{
    return "Пульт уже працює з папкою даних " + folder.string() +
           ". Другий пульт на тій самій папці не запускається: два записи в один журнал можуть втратити події.";
}

} // namespace dravnik::app
