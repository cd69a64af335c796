#include "core/link_log.h"

#include "core/durable_file.h"
#include "core/journal_record.h"
#include "core/text_lines.h"

namespace dravnik::core {

std::string composeLinkLine(const LinkRecord& record)
{
    std::string line = record.journalLine;
    for (const std::string& link : record.links) {
        line += ' ';
        line += link;
    }
    return line;
}

std::optional<LinkRecord> parseLinkLine(std::string_view line)
{
    if (line.size() <= kJournalLineLength + 1 || line[kJournalLineLength] != ' ' ||
        !parseJournalLine(line.substr(0, kJournalLineLength))) {
        return std::nullopt;
    }
    LinkRecord record{std::string(line.substr(0, kJournalLineLength)), {}};
    std::string_view links = line.substr(kJournalLineLength + 1);
    while (!links.empty()) {
        const std::size_t blank = links.find(' ');
        if (blank != 0) {
            record.links.emplace_back(links.substr(0, blank));
        }
        links.remove_prefix(blank == std::string_view::npos ? links.size() : blank + 1);
    }
    if (record.links.empty()) {
        return std::nullopt;
    }
    return record;
}

void LinkLog::load()
{
    m_byLine.clear();
    std::string text;
    try {
        text = readWholeFile(m_path);
    } catch (const FileError&) {
        return;
    }
    for (const std::string& line : splitLines(text)) {
        if (std::optional<LinkRecord> record = parseLinkLine(line)) {
            m_byLine[record->journalLine] = std::move(record->links);
        }
    }
}

void LinkLog::append(const std::vector<LinkRecord>& records)
{
    if (records.empty()) {
        return;
    }
    std::string lines;
    for (const LinkRecord& record : records) {
        lines += composeLinkLine(record);
        lines += "\r\n";
    }
    AppendFile file(m_path, IfMissing::Create);
    // Emptied by the noon move since: the lines it held are history now.
    if (file.stamp().size == 0) {
        m_byLine.clear();
    }
    appendLinesDurably(file, lines);
    for (const LinkRecord& record : records) {
        m_byLine[record.journalLine] = record.links;
    }
}

std::vector<std::string> LinkLog::linksOf(std::string_view journalLine) const
{
    const auto found = m_byLine.find(std::string(journalLine));
    return found == m_byLine.end() ? std::vector<std::string>{} : found->second;
}

} // namespace dravnik::core
