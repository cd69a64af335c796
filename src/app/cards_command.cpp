#include "app/cards_command.h"

#include "app/command_arguments.h"
#include "core/card_book.h"
#include "core/card_drafts.h"
#include "core/durable_file.h"

#include <cstdio>
#include <set>
#include <system_error>

namespace dravnik::app {
namespace {

constexpr std::string_view kCommand = "cards";

std::string usageText()
{
    return "Використання: dravnik cards make [--workdir ТЕКА]\n"
           "Створює в теці Cards картку для кожного об'єкта з Objects.txt (адреса, рядок нагляду),\n"
           "що ще не має картки, з назвою й адресою. Наявні картки не змінює.\n\n"
           "Код виходу: 0 — зроблено, 1 — файл не прочитано або не записано, 2 — помилка\n"
           "в параметрах.\n";
}

// The object numbers that have a card in the folder, as cards are keyed.
std::set<std::string> numbersWithCards(const std::filesystem::path& folder)
{
    std::set<std::string> numbers;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".ini") {
            numbers.insert(core::cardNumber(it->path().stem().string()));
        }
    }
    return numbers;
}

} // namespace

int runCardsCommand(const std::vector<std::string>& arguments)
{
    const std::variant<std::filesystem::path, int> found = folderOfAction(kCommand, "make", arguments, usageText());
    if (const int* status = std::get_if<int>(&found)) {
        return *status;
    }
    const std::filesystem::path& folder = std::get<std::filesystem::path>(found);
    const std::filesystem::path cards = folder / core::kCardsFolder;
    try {
        const std::filesystem::path objects = folder / "Objects.txt";
        std::error_code missing;
        const std::string text = std::filesystem::exists(objects, missing) ? core::readWholeFile(objects) : "";
        std::filesystem::create_directory(cards);
        const std::set<std::string> existing = numbersWithCards(cards);
        int made = 0;
        int kept = 0;
        for (const auto& [account, card] : core::draftCards(text)) {
            if (existing.contains(core::cardNumber(account))) {
                ++kept;
                continue;
            }
            core::replaceFileDurably(cards / (account + ".ini"), core::writeObjectCard(card));
            ++made;
        }
        std::printf("Створено карток: %d; уже мали картку: %d (тека %s).\n", made, kept, cards.string().c_str());
    } catch (const std::exception& failure) {
        tellError(kCommand, failure.what());
        return 1;
    }
    return 0;
}

} // namespace dravnik::app
