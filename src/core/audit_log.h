#pragma once

#include "core/audit_line.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

inline constexpr std::string_view kAuditFileName = "Audit.txt";

// The words of the log for what was done; details say to what.
namespace audit_action {
inline constexpr std::string_view kSignIn = "Вхід";
inline constexpr std::string_view kSignInFailed = "Невдалий вхід";
inline constexpr std::string_view kSignOut = "Вихід";
inline constexpr std::string_view kShiftChange = "Зміна";
inline constexpr std::string_view kRefused = "Відмовлено";
inline constexpr std::string_view kAcknowledge = "Підтвердження";
inline constexpr std::string_view kCommand = "Команда";
inline constexpr std::string_view kPoll = "Опитування";
inline constexpr std::string_view kClearTable = "Очищення таблиці";
inline constexpr std::string_view kEscape = "Escape";
inline constexpr std::string_view kTableOpened = "Відкрито таблицю";
inline constexpr std::string_view kTableSaved = "Збережено таблицю";
inline constexpr std::string_view kSettings = "Налаштування";
inline constexpr std::string_view kInputStarted = "Вхід запущено";
inline constexpr std::string_view kInputStopped = "Вхід зупинено";
inline constexpr std::string_view kHistoryExported = "Експорт історії";
inline constexpr std::string_view kReportSaved = "Звіт";
inline constexpr std::string_view kOperators = "Оператори";
inline constexpr std::string_view kPlanStep = "Крок плану";
inline constexpr std::string_view kCardSaved = "Картка об'єкта";
inline constexpr std::string_view kTaken = "Взято тривогу";
inline constexpr std::string_view kReleased = "Відпущено тривогу";
} // namespace audit_action

// Audit.txt in the data folder, the log of operator actions: one chained
// line per action (see composeAuditLine), Windows-1251 with CR LF. At noon
// the day's lines move to History/dd.mm.yy.audit.txt and the chain goes on
// in the next Audit.txt, so the whole log, day files in date order and then
// Audit.txt, is one chain from kAuditChainStart.
//
// Every writer (the console, the command line) appends under the file's
// lock and takes the last chain value from the files themselves, so two
// processes writing in turn keep one chain.
class AuditLog final {
public:
    explicit AuditLog(std::filesystem::path workFolder);

    // Appends the lines durably before returning: an action counts only once
    // it is on record. Creates Audit.txt when it is missing. Throws FileError;
    // none of the lines is then in the file.
    void append(const AuditEntry& entry);
    void append(const std::vector<AuditEntry>& entries);

    // The noon move: the lines of Audit.txt are added to
    // History/<date>.audit.txt ("dd.mm.yy"; what that file holds stays),
    // then Audit.txt is emptied. Lines a move cut short had copied already
    // are not copied twice. Throws FileError; Audit.txt then stays as it was.
    void moveToHistory(const std::string& date);

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
};

// What a check of the whole log found.
struct AuditCheck {
    bool intact = true;
    long long linesChecked = 0; // lines found in order before the first broken one
    std::string firstBroken;    // e.g. "History/09.12.25.audit.txt, рядок 3"; empty when intact
};

// Checks the chain through the day files in date order and then Audit.txt.
// A file that cannot be read breaks the chain there. No file at all is an
// intact, empty log.
AuditCheck verifyAuditLog(const std::filesystem::path& workFolder);

} // namespace dravnik::core
