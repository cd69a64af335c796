#include "core/journal_lines.h"

#include "core/text_lines.h"

#include <utility>

namespace dravnik::core {
namespace {

bool isBreak(char c) { return c == '\r' || c == '\n'; }

// The line in the bytes from its start to its end as indexed; nothing when
// the file no longer has a line there.
std::optional<std::string> lineIn(std::string bytes, std::size_t expected, bool endsWithBreak)
{
    if (bytes.size() != expected) {
        return std::nullopt;
    }
    if (endsWithBreak) {
        if (bytes.empty() || !isBreak(bytes.back())) {
            return std::nullopt;
        }
        const bool crLf = bytes.size() >= 2 && bytes.ends_with("\r\n");
        bytes.resize(bytes.size() - (crLf ? 2 : 1));
    }
    if (bytes.find_first_of("\r\n") != std::string::npos) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

void JournalLines::index(Index& at, std::string_view bytes)
{
    for (const char c : bytes) {
        const std::uint64_t end = ++at.size;
        if (std::exchange(at.afterCr, false) && c == '\n') {
            at.ends.back() = end; // CR LF: one break
            continue;
        }
        if (isBreak(c)) {
            if (at.open) {
                at.ends.back() = end;
            } else {
                at.ends.push_back(end); // an empty line
            }
            at.open = false;
            at.afterCr = c == '\r';
        } else if (at.open) {
            at.ends.back() = end;
        } else {
            at.ends.push_back(end);
            at.open = true;
        }
    }
}

void JournalLines::adopt(const AppendFile& file, std::string_view content)
{
    FileReader reader = file.reader();
    Index fresh;
    index(fresh, content);
    m_index = std::move(fresh);
    m_file = std::move(reader);
}

void JournalLines::clear()
{
    m_index = {};
    m_file.reset();
}

void JournalLines::appended(std::string_view bytes) { index(m_index, bytes); }

std::string JournalLines::readAndCheck() const
{
    std::string content = m_file->readAll();
    Index now;
    index(now, content);
    if (now.ends != m_index.ends || now.open != m_index.open) {
        m_index = std::move(now);
    }
    return content;
}

std::string JournalLines::operator[](std::size_t index) const
{
    if (!m_file || index >= size()) {
        return {};
    }
    try {
        const std::uint64_t start = index == 0 ? 0 : m_index.ends[index - 1];
        const std::uint64_t length = m_index.ends[index] - start;
        const bool withBreak = index + 1 < size() || !m_index.open;
        if (auto line = lineIn(m_file->readAt(static_cast<std::int64_t>(start), length), length, withBreak)) {
            return *std::move(line);
        }
        // Changed behind the console's back: the line is read from the file as it is now.
        const std::vector<std::string> lines = splitLines(readAndCheck());
        return index < lines.size() ? lines[index] : std::string{};
    } catch (const FileError&) {
        return {};
    }
}

std::vector<std::string> JournalLines::all() const
{
    if (!m_file) {
        return {};
    }
    try {
        return splitLines(readAndCheck());
    } catch (const FileError&) {
        return {};
    }
}

} // namespace dravnik::core
