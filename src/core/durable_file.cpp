#include "core/durable_file.h"

// The one place where data files meet the operating system (POSIX).

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace dravnik::core {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& name, int error)
{
    throw FileError(what + " " + name + ": " + std::strerror(error), error);
}

constexpr int kNotRegular = -2;

// A descriptor of a regular file; -1 with errno set, or kNotRegular.
// O_NONBLOCK keeps a pipe in the file's place from holding the open until a
// writer (or reader) comes; it is taken off again, as it means nothing for a
// regular file.
int openRegular(const std::filesystem::path& path, int flags, int mode = 0)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return kNotRegular;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

[[noreturn]] void failToOpen(const std::filesystem::path& path, int result)
{
    if (result == kNotRegular) {
        throw FileError("cannot open " + path.string() + ": not a regular file");
    }
    fail("cannot open", path.string(), errno);
}

int openOrThrow(const std::filesystem::path& path, int flags, int mode = 0)
{
    const int fd = openRegular(path, flags, mode);
    if (fd < 0) {
        failToOpen(path, fd);
    }
    return fd;
}

void writeAll(int fd, std::string_view bytes, const std::string& name)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", name, errno);
        }
        if (written == 0) {
            fail("cannot write", name, ENOSPC);
        }
        done += static_cast<std::size_t>(written);
    }
}

std::string readFd(int fd, const std::string& name)
{
    std::string content;
    char buffer[65536];
    std::int64_t offset = 0;
    for (;;) {
        const auto got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot read", name, errno);
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return content;
}

} // namespace

namespace {

FileStamp stampFrom(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

} // namespace

FileLook lookAt(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            return {FileLook::Kind::NotRegular, {}, 0};
        }
        return {FileLook::Kind::Regular, stampFrom(info), 0};
    }
    const int error = errno;
    if (error == ENOENT) {
        // The name may still be there as a link whose target is gone.
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            return {FileLook::Kind::DanglingLink, {}, 0};
        }
        return {FileLook::Kind::Missing, {}, 0};
    }
    return {FileLook::Kind::Unreachable, {}, error};
}

std::int64_t realTimeNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool readableByOthers(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

void keepToOwner(const std::filesystem::path& path)
{
    constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
    if (::chmod(path.c_str(), kOwnerOnly) == 0) {
        return;
    }
    if (errno != ENOENT) {
        fail("cannot protect", path.string(), errno);
    }
    ::close(openOrThrow(path, O_WRONLY | O_CREAT, kOwnerOnly));
}

namespace {

// A file's name lives in its folder: after a file is made or renamed, sync
// the folder too, or a crash can lose the name with everything synced into
// the file.
void syncFolderOf(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int synced = folderFd < 0 ? -1 : ::fsync(folderFd);
    const int error = errno;
    if (folderFd >= 0) {
        ::close(folderFd);
    }
    if (synced != 0) {
        fail("cannot sync the folder of", path.string(), error);
    }
}

// -1 when another process made the file first.
int createDurably(const std::filesystem::path& path)
{
    const int fd = openRegular(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        if (fd == -1 && errno == EEXIST) {
            return -1;
        }
        failToOpen(path, fd);
    }
    try {
        syncFolderOf(path);
    } catch (const FileError&) {
        ::close(fd);
        throw;
    }
    return fd;
}

// Write, sync, close; the file's name is the caller's to make durable.
void writeAndSync(const std::filesystem::path& path, std::string_view bytes, FileAccess access = FileAccess::Shared)
{
    const int fd = openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC, access == FileAccess::OwnerOnly ? 0600 : 0644);
    try {
        // A file left from before keeps its mode through O_CREAT; set it before any byte goes in.
        if (access == FileAccess::OwnerOnly && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
            fail("cannot protect", path.string(), errno);
        }
        writeAll(fd, bytes, path.string());
        if (::fdatasync(fd) != 0) {
            fail("cannot sync", path.string(), errno);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) {
        fail("cannot close", path.string(), errno);
    }
}

int openForAppend(const std::filesystem::path& path, IfMissing ifMissing)
{
    for (;;) {
        const int fd = openRegular(path, O_RDWR | O_APPEND);
        if (fd >= 0) {
            return fd;
        }
        if (fd == kNotRegular || errno != ENOENT || ifMissing == IfMissing::Fail) {
            failToOpen(path, fd);
        }
        // Another process (the command line beside the console) may make
        // it in between: then that one is opened.
        if (const int created = createDurably(path); created >= 0) {
            return created;
        }
    }
}

} // namespace

AppendFile::AppendFile(const std::filesystem::path& path, IfMissing ifMissing)
    : m_fd(openForAppend(path, ifMissing)), m_name(path.string())
{
}

AppendFile::~AppendFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

FileStamp AppendFile::stamp() const
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        fail("cannot examine", m_name, errno);
    }
    return stampFrom(info);
}

char AppendFile::lastByte() const
{
    const FileStamp current = stamp();
    if (current.size <= 0) {
        return '\0';
    }
    char byte = '\0';
    if (::pread(m_fd, &byte, 1, current.size - 1) != 1) {
        fail("cannot read", m_name, errno);
    }
    return byte;
}

void AppendFile::appendDurably(std::string_view bytes)
{
    const std::int64_t before = stamp().size;
    try {
        writeAll(m_fd, bytes, m_name);
        if (::fdatasync(m_fd) != 0) {
            fail("cannot sync", m_name, errno);
        }
    } catch (const FileError&) {
        // A half-written line would corrupt the journal; take it back. The
        // write's own error is the one to report.
        try {
            cutBack(before);
        } catch (const FileError&) {
        }
        throw;
    }
}

void AppendFile::cutBack(std::int64_t size)
{
    if (::ftruncate(m_fd, size) != 0) {
        fail("cannot shorten", m_name, errno);
    }
    if (::fdatasync(m_fd) != 0) {
        fail("cannot sync", m_name, errno);
    }
}

void AppendFile::lockExclusively()
{
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            fail("cannot lock", m_name, errno);
        }
    }
}

std::string AppendFile::readAll() const { return readFd(m_fd, m_name); }

FileReader AppendFile::reader() const
{
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        fail("cannot open", m_name, errno);
    }
    return FileReader(fd, m_name);
}

FileReader::~FileReader()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

FileReader::FileReader(FileReader&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_name(std::move(other.m_name))
{
}

FileReader& FileReader::operator=(FileReader&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
        m_name = std::move(other.m_name);
    }
    return *this;
}

std::string FileReader::readAll() const { return readFd(m_fd, m_name); }

std::string FileReader::readAt(std::int64_t offset, std::size_t size) const
{
    std::string bytes(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const auto got = ::pread(m_fd, bytes.data() + done, size - done, offset + static_cast<std::int64_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail("cannot read", m_name, errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

bool AppendFile::endsWith(std::string_view bytes) const
{
    const std::int64_t size = stamp().size;
    const auto length = static_cast<std::int64_t>(bytes.size());
    if (size < length) {
        return false;
    }
    std::string tail(bytes.size(), '\0');
    std::size_t done = 0;
    while (done < tail.size()) {
        const auto got = ::pread(m_fd, tail.data() + done, tail.size() - done, size - length + static_cast<std::int64_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            fail("cannot read", m_name, got < 0 ? errno : EIO);
        }
        done += static_cast<std::size_t>(got);
    }
    return tail == bytes;
}

void appendLinesDurably(AppendFile& file, std::string_view lines)
{
    const char last = file.lastByte();
    if (last == '\0' || last == '\n' || last == '\r') {
        file.appendDurably(lines);
        return;
    }
    std::string bytes = "\r\n";
    bytes += lines;
    file.appendDurably(bytes);
}

SequentialFile::SequentialFile(const std::filesystem::path& path)
    : m_fd(openOrThrow(path, O_RDONLY)), m_name(path.string())
{
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

SequentialFile::~SequentialFile() { ::close(m_fd); }

std::size_t SequentialFile::read(char* buffer, std::size_t size)
{
    for (;;) {
        const auto got = ::read(m_fd, buffer, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            fail("cannot read", m_name, errno);
        }
    }
}

std::string readWholeFile(const std::filesystem::path& path)
{
    const int fd = openOrThrow(path, O_RDONLY);
    try {
        std::string content = readFd(fd, path.string());
        ::close(fd);
        return content;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

void addToDayFile(const std::filesystem::path& path, std::string_view lines)
{
    AppendFile file(path, IfMissing::Create);
    if (!lines.empty() && file.endsWith(lines)) {
        return;
    }
    appendLinesDurably(file, lines);
}

void truncateExistingFile(const std::filesystem::path& path)
{
    const int fd = openOrThrow(path, O_WRONLY | O_TRUNC);
    const int syncResult = ::fdatasync(fd);
    const int error = errno;
    ::close(fd);
    if (syncResult != 0) {
        fail("cannot sync", path.string(), error);
    }
}

void replaceFileDurably(const std::filesystem::path& path, std::string_view bytes, FileAccess access)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::error_code error;
    try {
        writeAndSync(temporary, bytes, access);
    } catch (const FileError&) {
        std::filesystem::remove(temporary, error);
        throw;
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw FileError("cannot write " + path.string() + ": " + error.message());
    }
    syncFolderOf(path);
}

} // namespace dravnik::core
