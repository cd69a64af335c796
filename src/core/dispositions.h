#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

inline constexpr std::string_view kDispositionsFileName = "Dispositions.txt";
inline constexpr std::size_t kDispositionMaxLength = 100; // characters

// What an operator may say was done about an alarm, numbered from 1 as the
// operator picks it and as Acks.txt records it (0: none given).
// Dispositions.txt, one text per line (Windows-1251, CR LF), replaces the
// defaults once an administrator changed the list. The line is the number,
// so a blank line inside the file is refused rather than shifting them.
class DispositionList final {
public:
    DispositionList(); // the defaults

    // A missing file gives the defaults. Throws FileError, in Ukrainian with
    // the line's number, when the file cannot be read or holds no list.
    static DispositionList load(const std::filesystem::path& file);
    // Throws FileError.
    void save(const std::filesystem::path& file) const;

    const std::vector<std::string>& texts() const { return m_texts; } // UTF-8; number 1 first
    // The text of a number; empty for 0 and numbers not in the list.
    std::string_view text(int number) const;
    bool has(int number) const { return number >= 1 && static_cast<std::size_t>(number) <= m_texts.size(); }

    // Takes a new list; returns why it cannot (Ukrainian), or empty when taken.
    std::string set(std::vector<std::string> texts);

private:
    std::vector<std::string> m_texts;
};

// Why a text cannot be a disposition, or empty when it can.
std::string dispositionProblem(std::string_view text);

} // namespace dravnik::core
