#pragma once

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/history_search.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dravnik::app {

class HistoryResultsModel;

// "Історія": finds the events of an object, a date range and the chosen
// kinds in the journal and all history files, shows them coloured as the
// event table would, counts them and exports them to CSV. Searching and
// exporting run on threads of their own, so the dialog and the desk keep
// answering while a year of history is read.
class HistoryDialog final : public QDialog {
    Q_OBJECT
public:
    struct Kind {
        std::string caption; // "1 - Тривоги", ...
        bool checked = true;
    };
    struct Setup {
        core::Dialogs& dialogs;
        const core::Clock& clock;
        std::filesystem::path workFolder;
        std::array<Kind, 6> kinds; // categories 1..6, as the table shows them now
        // Puts an export on record before it is written (the file, what it
        // holds); throws, with the operator's text, when it may not be.
        std::function<void(const std::string& details)> recordExport = {};
    };

    // At most this many found events are held and shown; the count and the
    // export take them all.
    static constexpr long long kShownLimit = 100000;

    explicit HistoryDialog(Setup setup, QWidget* parent = nullptr);
    ~HistoryDialog() override;

    bool searching() const { return m_searching; }
    bool exporting() const { return m_exporting; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildInputs();
    std::optional<core::HistoryFilter> filterFromInputs();
    void showRefusal(const QString& why);
    void searchOrStop();
    void addFound(std::vector<core::HistoryEvent> events);
    void searchEnded(const core::HistorySummary& summary);
    void exportCsv();
    void setSearching(bool searching);

    Setup m_setup;
    QLineEdit* m_object;
    QDateEdit* m_from;
    QDateEdit* m_to;
    std::array<QCheckBox*, 6> m_kinds{};
    QPushButton* m_search;
    QPushButton* m_export;
    QLabel* m_count;
    HistoryResultsModel* m_model;
    core::HistoryFilter m_shownFilter; // of the results shown
    long long m_foundSoFar = 0;
    long long m_foundInAll = 0; // by the search whose results are shown
    bool m_searching = false;
    bool m_exporting = false;
    // Last, so they stop and end before anything they report to goes away.
    std::jthread m_searchThread;
    std::jthread m_exportThread;
};

} // namespace dravnik::app
