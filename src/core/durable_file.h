#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace dravnik::core {

// A failed open, read, write or sync of a data file; what() is the reason,
// error() the system's error number (0 when there is none).
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& what, int error = 0) : std::runtime_error(what), m_error(error) {}
    int error() const { return m_error; }

private:
    int m_error;
};

// Identity and size of a file, to tell whether it changed behind our back.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// What a path names now, looked at without opening it.
struct FileLook {
    enum class Kind {
        Missing,      // no such name
        Regular,      // a file; stamp holds its identity
        NotRegular,   // a folder, pipe, device or socket: never opened as data
        DanglingLink, // a symbolic link to nothing
        Unreachable,  // cannot be examined (no access to a folder on the way); error holds errno
    };
    Kind kind = Kind::Missing;
    FileStamp stamp;
    int error = 0;
};
FileLook lookAt(const std::filesystem::path& path);

// The time of the real-time clock in nanoseconds, as file stamps count it.
std::int64_t realTimeNs();

// Whether a file exists and someone besides its owner may read it.
bool readableByOthers(const std::filesystem::path& path);

// Makes a file readable and writable by its owner alone (0600), creating it
// empty when it is missing, so what is written into it later stays private.
void keepToOwner(const std::filesystem::path& path); // throws FileError

enum class IfMissing { Fail, Create };

// Every data file is opened without waiting and only when it is a regular
// file: a pipe, device or folder in its place is refused with a FileError
// ("not a regular file"), so nothing the console reads or writes can block it.

// A file opened for reading and appending. By default it must exist; a file
// created on request is made durable together with its folder entry.
class FileReader;

class AppendFile final {
public:
    explicit AppendFile(const std::filesystem::path& path, IfMissing ifMissing = IfMissing::Fail); // throws FileError
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    FileStamp stamp() const;            // throws FileError
    char lastByte() const;              // '\0' for an empty file
    // Appends all bytes and makes them durable before returning. On failure
    // the file is cut back to its former size so no partial line remains.
    void appendDurably(std::string_view bytes); // throws FileError
    // Cuts the file to its first size bytes, durably.
    void cutBack(std::int64_t size); // throws FileError
    // Waits until no other process holds the file's lock, then holds it
    // until the file is closed: writers in several processes (the console
    // and the command line) then take turns.
    void lockExclusively(); // throws FileError
    std::string readAll() const;        // throws FileError
    bool endsWith(std::string_view bytes) const; // throws FileError
    // A reader of this very file, whatever its name comes to name later.
    FileReader reader() const; // throws FileError

private:
    int m_fd = -1;
    std::string m_name;
};

// Reads pieces of one file anywhere in it, held open: a file renamed or
// deleted meanwhile is still the one read.
class FileReader final {
public:
    ~FileReader();
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // size bytes from offset, fewer at the file's end. Throws FileError.
    std::string readAt(std::int64_t offset, std::size_t size) const;
    std::string readAll() const; // throws FileError

private:
    friend class AppendFile;
    FileReader(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}

    int m_fd = -1;
    std::string m_name;
};

// Appends whole lines durably; a hand-edited file whose last line lacks its
// break gets one first, so no line is glued onto someone else's.
void appendLinesDurably(AppendFile& file, std::string_view lines); // throws FileError

// Adds lines to a day file (made when missing), never writing over what it
// holds. When the file already ends with exactly these lines, a move that was
// cut short after this step and is now done again, nothing is added.
void addToDayFile(const std::filesystem::path& path, std::string_view lines); // throws FileError

// A regular file read from its start in pieces, for files too large to hold
// at once (a year of history).
class SequentialFile final {
public:
    explicit SequentialFile(const std::filesystem::path& path); // throws FileError
    ~SequentialFile();
    SequentialFile(const SequentialFile&) = delete;
    SequentialFile& operator=(const SequentialFile&) = delete;

    // Up to size bytes into buffer; 0 at the end. Throws FileError.
    std::size_t read(char* buffer, std::size_t size);

private:
    int m_fd = -1;
    std::string m_name;
};

// The whole content of a file; throws FileError when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

enum class FileAccess { Shared, OwnerOnly };

// Replaces a file in one step: the bytes go durably into a file beside it,
// which then takes its place, so the file is never left half written. An
// owner-only file (0600) is so from its first byte, never readable by others.
void replaceFileDurably(const std::filesystem::path& path, std::string_view bytes,
                        FileAccess access = FileAccess::Shared); // throws FileError

// Empties an existing file; throws FileError when it is missing or not writable.
void truncateExistingFile(const std::filesystem::path& path);

} // namespace dravnik::core
