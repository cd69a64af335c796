#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravnik::core {

inline constexpr std::string_view kLinkFileName = "Links.txt";

// The links (a photo, a video clip) that came with one event, as Links.txt
// keeps them, one line each: the event's journal line exactly as events.txt
// has it, then the links, each after a blank, e.g.
// "09.12.25 18:30:05 SIA: 1234->E130->02->001 https://example.org/a.jpg".
struct LinkRecord {
    std::string journalLine; // bytes as in events.txt (Windows-1251)
    std::vector<std::string> links;

    friend bool operator==(const LinkRecord&, const LinkRecord&) = default;
};

std::string composeLinkLine(const LinkRecord& record);
// nullopt for a line that does not start with a journal line or holds no link.
std::optional<LinkRecord> parseLinkLine(std::string_view line);

// Links.txt in the working folder: appended and synced as the journal is,
// before the events it speaks of are answered, moved into the day's history
// at noon beside the journal. It also tells which links a journal line of
// the running day has, for those that pass the journal on.
class LinkLog final {
public:
    explicit LinkLog(std::filesystem::path file) : m_path(std::move(file)) {}

    const std::filesystem::path& path() const { return m_path; }

    // The running day's records, at start-up; a missing or unreadable file has none.
    void load();
    // All records in one durable write. Throws FileError; none of them is
    // then in the file.
    void append(const std::vector<LinkRecord>& records);
    // The links of a journal line of the running day (the latest record of
    // equal lines); empty when it has none.
    std::vector<std::string> linksOf(std::string_view journalLine) const;

private:
    std::filesystem::path m_path;
    std::unordered_map<std::string, std::vector<std::string>> m_byLine;
};

} // namespace dravnik::core
