#include "supervision/profile_document.h"

#include "core/text_lines.h"

#include <charconv>

namespace dravnik::supervision {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string folded(std::string_view name)
{
    std::string result(name);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

std::string oneLine(std::string_view value)
{
    std::string result(value);
    for (char& c : result) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return result;
}

} // namespace

ProfileDocument ProfileDocument::parse(std::string_view bytes)
{
    ProfileDocument document;
    // Blank lines at the end of a section stay there when keys are added to it.
    std::size_t pendingBlankLines = 0;
    const auto current = [&document]() -> Section& {
        if (document.m_sections.empty()) {
            document.m_sections.emplace_back(); // lines before the first section
        }
        return document.m_sections.back();
    };
    const auto closeSection = [&] {
        if (pendingBlankLines > 0) {
            current().trailingBlankLines = pendingBlankLines;
            pendingBlankLines = 0;
        }
    };

    for (std::string& text : core::splitLines(bytes)) {
        if (text.empty()) {
            ++pendingBlankLines;
            continue;
        }
        const std::string_view content = trimmed(text);
        if (!content.empty() && content.front() == '[') {
            closeSection();
            const std::string_view inside = content.substr(1);
            const std::string name(trimmed(inside.substr(0, inside.find(']'))));
            document.addSection(std::move(text), name);
            continue;
        }
        Section& section = current();
        section.lines.insert(section.lines.end(), pendingBlankLines, Line{});
        pendingBlankLines = 0;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) {
            section.lines.push_back({std::move(text)});
            continue;
        }
        const std::string key(trimmed(std::string_view(text).substr(0, equals)));
        addLine(section, {std::move(text), equals + 1}, key);
    }
    closeSection();
    return document;
}

std::string ProfileDocument::bytes() const
{
    std::string result;
    for (const Section& section : m_sections) {
        if (!section.header.empty()) {
            result += section.header;
            result += "\r\n";
        }
        for (const Line& line : section.lines) {
            result += line.text;
            result += "\r\n";
        }
        for (std::size_t i = 0; i < section.trailingBlankLines; ++i) {
            result += "\r\n";
        }
    }
    return result;
}

std::optional<std::string_view> ProfileDocument::value(std::string_view section, std::string_view key) const
{
    const Section* found = findSection(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    const auto entry = found->keys.find(folded(key));
    if (entry == found->keys.end()) {
        return std::nullopt;
    }
    const Line& line = found->lines[entry->second];
    return std::string_view(line.text).substr(line.valueStart);
}

std::optional<int> ProfileDocument::integerValue(std::string_view section, std::string_view key) const
{
    const std::optional<std::string_view> text = value(section, key);
    if (!text) {
        return std::nullopt;
    }
    std::string_view digits = trimmed(*text);
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') {
        digits.remove_prefix(1);
    }
    int number = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, number);
    if (digits.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return number;
}

void ProfileDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    Section* target = findSection(section);
    if (target == nullptr) {
        target = &addSection("[" + std::string(section) + "]", section);
    }
    Line line{std::string(key) + "=" + oneLine(value), key.size() + 1};
    const auto entry = target->keys.find(folded(key));
    if (entry != target->keys.end()) {
        target->lines[entry->second] = std::move(line);
    } else {
        addLine(*target, std::move(line), key);
    }
}

ProfileDocument::Section* ProfileDocument::findSection(std::string_view name)
{
    const auto found = m_sectionIndex.find(folded(name));
    return found == m_sectionIndex.end() ? nullptr : &m_sections[found->second];
}

const ProfileDocument::Section* ProfileDocument::findSection(std::string_view name) const
{
    const auto found = m_sectionIndex.find(folded(name));
    return found == m_sectionIndex.end() ? nullptr : &m_sections[found->second];
}

ProfileDocument::Section& ProfileDocument::addSection(std::string header, std::string_view name)
{
    m_sectionIndex.emplace(folded(name), m_sections.size());
    Section& section = m_sections.emplace_back();
    section.header = std::move(header);
    return section;
}

void ProfileDocument::addLine(Section& section, Line line, std::string_view key)
{
    section.keys.emplace(folded(key), section.lines.size());
    section.lines.push_back(std::move(line));
}

} // namespace dravnik::supervision
