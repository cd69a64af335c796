#include "core/durable_file.h"

// The one place where data files meet the operating system (POSIX).

#include <cerrno>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace dravnik::core {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& name, int error)
{
    throw FileError(what + " " + name + ": " + std::strerror(error));
}

int openOrThrow(const std::filesystem::path& path, int flags, int mode = 0)
{
    const int fd = ::open(path.string().c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) {
        fail("cannot open", path.string(), errno);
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
    // A device in place of a data file (a link to /dev/full, say) reads
    // without end; only a regular file has content to take.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail("cannot examine", name, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError("cannot read " + name + ": not a regular file");
    }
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

std::optional<FileStamp> stampOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return stampFrom(info);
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

bool modifiedLately(const FileStamp& stamp)
{
    constexpr std::int64_t kMargin = 2'000'000'000; // two seconds, far above any timestamp step
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    return nowNs - stamp.modifiedNs < kMargin;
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
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) {
            return -1;
        }
        fail("cannot open", path.string(), errno);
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
        const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
        if (errno != ENOENT || ifMissing == IfMissing::Fail) {
            fail("cannot open", path.string(), errno);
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
    // Without O_NONBLOCK a FIFO in place of the file would wait for a writer.
    : m_fd(openOrThrow(path, O_RDONLY | O_NONBLOCK)), m_name(path.string())
{
    struct stat info {};
    const bool examined = ::fstat(m_fd, &info) == 0;
    const int error = errno;
    if (!examined || !S_ISREG(info.st_mode)) {
        ::close(m_fd);
        if (!examined) {
            fail("cannot examine", m_name, error);
        }
        throw FileError("cannot read " + m_name + ": not a regular file");
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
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

void writeWholeFileDurably(const std::filesystem::path& path, std::string_view bytes)
{
    writeAndSync(path, bytes);
    syncFolderOf(path); // it may be new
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
