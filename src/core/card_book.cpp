#include "core/card_book.h"

#include <system_error>
#include <vector>

namespace dravnik::core {
namespace {

constexpr std::string_view kSlot = "cards";
constexpr std::string_view kExtension = ".ini";
constexpr std::size_t kNamedInWarning = 3;

bool isObjectNumber(std::string_view text)
{
    if (text.empty() || text.size() > 16) {
        return false;
    }
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string cardNumber(std::string_view account)
{
    const std::size_t first = account.find_first_not_of('0');
    std::string number(first == std::string_view::npos ? std::string_view("0") : account.substr(first));
    for (char& c : number) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return number;
}

CardBook::CardBook(StatusWarnings& warnings, std::filesystem::path folder)
    : m_warnings(warnings), m_folder(std::move(folder))
{
    secondPassed();
}

void CardBook::secondPassed()
{
    // The names in the folder now; a card removed leaves the book.
    std::map<std::string, std::filesystem::path> present;
    std::error_code error;
    for (std::filesystem::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string stem = path.stem().string();
        if (path.extension() == kExtension && isObjectNumber(stem)) {
            present.emplace(cardNumber(stem), path);
        }
    }
    // A listing cut short says nothing of the cards it did not reach: they stand.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
        return;
    }
    bool anyChange = false;
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        const auto still = present.find(it->first);
        if (still == present.end() || still->second != it->second.file.path()) {
            it = m_cards.erase(it);
            anyChange = true;
        } else {
            ++it;
        }
    }
    for (const auto& [number, path] : present) {
        Entry& entry = m_cards.try_emplace(number, Entry{WatchedFile(path), {}, {}, {}, false, {}}).first->second;
        // The first look at a card always reads it; a reading of the same
        // text (a file read again while its stamp settles) changes nothing.
        if (entry.file.refresh() && refresh(entry)) {
            anyChange = true;
        }
    }
    if (anyChange) {
        showProblems();
    }
}

bool CardBook::refresh(Entry& entry)
{
    const std::string name = entry.file.path().filename().string();
    const std::string problemBefore = entry.problem;
    const bool readableBefore = entry.readable;
    if (entry.file.state() == WatchedFile::State::Read && entry.readable && entry.file.text() == entry.text) {
        return false;
    }
    switch (entry.file.state()) {
    case WatchedFile::State::Missing:
        entry.card = {};
        entry.schedule.reset();
        entry.readable = false;
        entry.problem.clear();
        return readableBefore || !problemBefore.empty();
    case WatchedFile::State::Unreadable:
        // The last reading, if any, stands.
        entry.problem = unreadableText(entry.file);
        return entry.problem != problemBefore;
    case WatchedFile::State::Read: break;
    }
    entry.text = entry.file.text();
    CardReading reading = readObjectCard(entry.text);
    entry.card = std::move(reading.card);
    entry.schedule.reset();
    // An empty [schedule] is a card not yet filled in, not an object closed every day.
    if (const auto* lines = entry.card.section("schedule"); lines != nullptr && !lines->empty()) {
        ScheduleReading schedule = readOpeningSchedule(*lines);
        entry.schedule = std::move(schedule.schedule);
        reading.problems.insert(reading.problems.end(), schedule.problems.begin(), schedule.problems.end());
    }
    entry.readable = true;
    entry.problem = reading.problems.empty() ? std::string() : name + ", " + reading.problems.front();
    if (reading.problems.size() > 1) {
        entry.problem += " (і ще " + std::to_string(reading.problems.size() - 1) + ")";
    }
    return true;
}

void CardBook::showProblems()
{
    std::vector<std::string> problems;
    for (const auto& [number, entry] : m_cards) {
        if (!entry.problem.empty()) {
            problems.push_back(entry.problem);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < problems.size() && i < kNamedInWarning; ++i) {
        text += (text.empty() ? "Картки: " : "; ") + problems[i];
    }
    if (problems.size() > kNamedInWarning) {
        text += "; ще карток з помилками: " + std::to_string(problems.size() - kNamedInWarning);
    }
    m_warnings.set(kSlot, std::move(text));
}

const ObjectCard* CardBook::find(std::string_view account) const
{
    const auto it = m_cards.find(cardNumber(account));
    return it == m_cards.end() || !it->second.readable ? nullptr : &it->second.card;
}

std::string CardBook::eventName(std::string_view account, std::string_view shownKey, std::string_view zone) const
{
    const ObjectCard* card = find(account);
    if (card == nullptr) {
        return {};
    }
    return namesAUser(shownKey) ? card->userName(zone) : card->zoneName(zone);
}

const OpeningSchedule* CardBook::scheduleOf(std::string_view account) const
{
    const auto it = m_cards.find(cardNumber(account));
    return it == m_cards.end() || !it->second.readable || !it->second.schedule ? nullptr : &*it->second.schedule;
}

void CardBook::forEachSchedule(
    const std::function<void(const std::string& number, const OpeningSchedule&)>& visit) const
{
    for (const auto& [number, entry] : m_cards) {
        if (entry.readable && entry.schedule) {
            visit(number, *entry.schedule);
        }
    }
}

std::filesystem::path CardBook::fileOf(std::string_view account) const
{
    const auto it = m_cards.find(cardNumber(account));
    if (it != m_cards.end()) {
        return it->second.file.path();
    }
    return m_folder / (std::string(account) + std::string(kExtension));
}

} // namespace dravnik::core
