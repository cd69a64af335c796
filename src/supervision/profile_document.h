#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dravnik::supervision {

// A text file in the Windows profile (INI) layout, kept line by line so that
// writing into an existing file changes only the keys written: "[Section]"
// lines, "key=value" lines and anything else (notes, blank lines) as it
// stands. Section and key names compare without regard to ASCII case, and
// the first of several equal ones wins, as the Windows profile functions do.
// Values are taken exactly as they stand after the first "=", so blanks at
// either end survive. Bytes are not converted; lines end in CR LF.
class ProfileDocument final {
public:
    static ProfileDocument parse(std::string_view bytes);
    std::string bytes() const;

    bool hasSection(std::string_view section) const { return findSection(section) != nullptr; }
    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;
    // A decimal 32-bit integer, optionally signed, blanks around it allowed;
    // nothing when the key is missing or holds anything else.
    std::optional<int> integerValue(std::string_view section, std::string_view key) const;

    // Replaces the value of an existing key, or adds the key at the end of
    // its section (a new section goes at the end of the document). A CR or
    // LF in the value becomes a blank, so a value can never add a line.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Line {
        std::string text;
        std::size_t valueStart = std::string::npos; // after the "=" of a key line
    };
    struct Section {
        std::string header; // the "[name]" line as it stands; empty for lines before any section
        std::vector<Line> lines;
        std::size_t trailingBlankLines = 0; // kept after keys added at the end
        std::unordered_map<std::string, std::size_t> keys; // folded name -> line
    };

    Section* findSection(std::string_view name);
    const Section* findSection(std::string_view name) const;
    Section& addSection(std::string header, std::string_view name);
    static void addLine(Section& section, Line line, std::string_view key);

    std::vector<Section> m_sections;
    std::unordered_map<std::string, std::size_t> m_sectionIndex; // folded name -> section
};

} // namespace dravnik::supervision
