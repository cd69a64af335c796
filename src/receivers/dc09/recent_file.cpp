#include "receivers/dc09/recent_file.h"

#include "core/durable_file.h"
#include "core/text_lines.h"
#include "receivers/hex_text.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace dravnik::receivers {
namespace {

std::string digestText(const std::optional<Dc09Digest>& digest)
{
    return digest ? toHex(std::string_view(reinterpret_cast<const char*>(digest->data()), digest->size())) : "-";
}

// nullopt: not a digest; an empty optional inside: "-", none.
std::optional<std::optional<Dc09Digest>> digestOf(std::string_view text)
{
    if (text == "-") {
        return std::optional<Dc09Digest>{};
    }
    const std::optional<std::string> bytes = fromHex(text);
    Dc09Digest digest{};
    if (!bytes || bytes->size() != digest.size()) {
        return std::nullopt;
    }
    std::memcpy(digest.data(), bytes->data(), digest.size());
    return std::optional<Dc09Digest>(digest);
}

std::optional<std::int64_t> numberOf(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> result;
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        result.push_back(line.substr(0, blank));
        line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
    }
    return result;
}

} // namespace

std::string formatRemembered(const Dc09Remembered& remembered)
{
    const Dc09Fingerprint& fingerprint = remembered.fingerprint;
    return std::to_string(remembered.when) + ' ' +
           (fingerprint.stamp ? std::to_string(*fingerprint.stamp) : std::string("-")) + ' ' +
           digestText(fingerprint.transmission) + ' ' + digestText(fingerprint.content);
}

std::optional<Dc09Remembered> parseRemembered(std::string_view line)
{
    const std::vector<std::string_view> parts = fields(line);
    if (parts.size() != 4) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> when = numberOf(parts[0]);
    const std::optional<std::int64_t> stamp = parts[1] == "-" ? std::optional<std::int64_t>() : numberOf(parts[1]);
    const std::optional<std::optional<Dc09Digest>> transmission = digestOf(parts[2]);
    const std::optional<std::optional<Dc09Digest>> content = digestOf(parts[3]);
    if (!when || (parts[1] != "-" && !stamp) || !transmission || !content) {
        return std::nullopt;
    }
    return Dc09Remembered{*when, {*transmission, stamp, *content}};
}

Dc09RecentFile::Dc09RecentFile(std::filesystem::path path) : m_path(std::move(path)) {}

std::vector<Dc09Remembered> Dc09RecentFile::load(std::int64_t since)
{
    std::vector<Dc09Remembered> kept;
    std::string text;
    try {
        text = core::readWholeFile(m_path);
    } catch (const core::FileError&) {
        return kept; // none yet, or unreadable: the next rewrite replaces it
    }
    std::string lines;
    for (const std::string& line : core::splitLines(text)) {
        if (std::optional<Dc09Remembered> remembered = parseRemembered(line); remembered && remembered->when >= since) {
            lines += line + "\r\n";
            kept.push_back(std::move(*remembered));
        }
    }
    core::replaceFileDurably(m_path, lines);
    m_appended = 0;
    return kept;
}

void Dc09RecentFile::flush()
{
    if (m_pending.empty()) {
        return;
    }
    std::string lines;
    for (const Dc09Remembered& remembered : m_pending) {
        lines += formatRemembered(remembered) + "\r\n";
    }
    core::AppendFile file(m_path, core::IfMissing::Create);
    core::appendLinesDurably(file, lines);
    m_appended += m_pending.size();
    m_pending.clear();
}

void Dc09RecentFile::rewrite(const std::deque<Dc09Remembered>& remembered)
{
    std::string lines;
    for (const Dc09Remembered& one : remembered) {
        lines += formatRemembered(one) + "\r\n";
    }
    core::replaceFileDurably(m_path, lines);
    m_pending.clear();
    m_appended = 0;
}

} // namespace dravnik::receivers
