#include "core/audit_log.h"

#include "core/durable_file.h"
#include "core/history_search.h"
#include "core/line_reader.h"

#include <optional>
#include <system_error>

namespace dravnik::core {
namespace {

// The chain value of the last line that has one. A line a crash cut short
// at the end has none; the chain goes on from the line before it.
std::optional<std::string> lastChainIn(std::string_view content)
{
    std::size_t end = content.size();
    while (end > 0) {
        const std::size_t lineBreak = content.find_last_of("\r\n", end - 1);
        const std::size_t begin = lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
        if (const std::optional<AuditLineParts> parts = splitAuditLine(content.substr(begin, end - begin))) {
            return std::string(parts->chain);
        }
        if (begin == 0) {
            break;
        }
        end = begin - 1;
    }
    return std::nullopt;
}

// Where the chain stands at the end of the day files: the last line of the
// newest one that has a line.
std::string lastChainOfHistory(const std::filesystem::path& workFolder)
{
    const std::vector<JournalFile> files = auditFilesIn(workFolder);
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        if (!file->closedOn) {
            continue;
        }
        std::optional<std::string> chain;
        LineReader reader(file->path);
        while (const std::optional<std::string_view> line = reader.next()) {
            if (const std::optional<AuditLineParts> parts = splitAuditLine(*line)) {
                chain = std::string(parts->chain);
            }
        }
        if (chain) {
            return std::move(*chain);
        }
    }
    return std::string(kAuditChainStart);
}

// What of the day's content is not in the history yet: all of it, unless a
// move cut short after its copy left the history ending in one of its lines.
std::string_view notYetMoved(std::string_view content, const std::string& historyChain)
{
    if (historyChain == kAuditChainStart) {
        return content;
    }
    const std::size_t at = content.find('\t' + historyChain);
    if (at == std::string_view::npos) {
        return content;
    }
    std::size_t next = content.find_first_of("\r\n", at);
    if (next == std::string_view::npos) {
        return {};
    }
    next += content.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    return content.substr(next);
}

} // namespace

AuditLog::AuditLog(std::filesystem::path workFolder)
    : m_folder(std::move(workFolder)), m_file(m_folder / kAuditFileName)
{
}

void AuditLog::append(const AuditEntry& entry) { append(std::vector<AuditEntry>{entry}); }

void AuditLog::append(const std::vector<AuditEntry>& entries)
{
    if (entries.empty()) {
        return;
    }
    AppendFile file(m_file, IfMissing::Create);
    file.lockExclusively();
    std::optional<std::string> last = lastChainIn(file.readAll());
    std::string chain = last ? std::move(*last) : lastChainOfHistory(m_folder);
    std::string lines;
    for (const AuditEntry& entry : entries) {
        const std::string line = composeAuditLine(entry, chain);
        chain = line.substr(line.size() - kAuditChainLength);
        lines += line;
        lines += "\r\n";
    }
    appendLinesDurably(file, lines);
}

void AuditLog::moveToHistory(const std::string& date)
{
    std::error_code ignored;
    if (!std::filesystem::exists(m_file, ignored)) {
        return;
    }
    AppendFile file(m_file, IfMissing::Fail);
    file.lockExclusively();
    const std::string content = file.readAll();
    const std::string_view lines = notYetMoved(content, lastChainOfHistory(m_folder));
    if (!lines.empty()) {
        AppendFile history(m_folder / "History" / (date + ".audit.txt"), IfMissing::Create);
        const char last = lines.back();
        appendLinesDurably(history, last == '\n' || last == '\r' ? std::string(lines) : std::string(lines) + "\r\n");
    }
    if (!content.empty()) {
        file.cutBack(0);
    }
}

AuditCheck verifyAuditLog(const std::filesystem::path& workFolder)
{
    AuditCheck check;
    std::string chain(kAuditChainStart);
    for (const JournalFile& file : auditFilesIn(workFolder)) {
        const std::string name = file.path.lexically_relative(workFolder).generic_string();
        try {
            LineReader reader(file.path);
            while (const std::optional<std::string_view> line = reader.next()) {
                const std::optional<AuditLineParts> parts = splitAuditLine(*line);
                if (!parts || auditChainValue(chain, parts->fields) != parts->chain) {
                    check.intact = false;
                    check.firstBroken = name + ", рядок " + std::to_string(reader.lineNumber());
                    return check;
                }
                chain = parts->chain;
                ++check.linesChecked;
            }
        } catch (const FileError& error) {
            check.intact = false;
            check.firstBroken = name + ": " + error.what();
            return check;
        }
    }
    return check;
}

} // namespace dravnik::core
