#pragma once

#include "app/report_reading.h"
#include "core/clock.h"
#include "core/dialogs.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTextDocument;

namespace dravnik::app {

class ReportPictures;

// "Звіт": the objects and the period chosen as in the history, the report
// read on a thread of its own (the desk keeps answering while a year is
// read), shown as it will be printed, and saved as a PDF or an HTML page.
class ReportDialog final : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        core::Dialogs& dialogs;
        const core::Clock& clock;
        std::filesystem::path workFolder;
        // Puts a saved report on record before it is written (the file, what
        // it covers); throws, with the operator's text, when it may not be.
        std::function<void(const std::string& details)> recordSave = {};
    };

    explicit ReportDialog(Setup setup, QWidget* parent = nullptr);
    ~ReportDialog() override;

    bool reading() const { return m_reading; }

private:
    std::optional<core::HistoryFilter> filterFromInputs();
    void makeOrStop();
    void readingEnded(std::shared_ptr<ReportData> data);
    void save();
    void setReading(bool reading);

    Setup m_setup;
    QLineEdit* m_objects;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QPushButton* m_make;
    QPushButton* m_save;
    QLabel* m_state;
    QTextBrowser* m_preview;
    QTextDocument* m_document = nullptr; // the last report's, in the preview
    std::shared_ptr<ReportData> m_data;
    std::unique_ptr<ReportPictures> m_pictures;
    bool m_reading = false;
    // Last, so it stops and ends before anything it reports to goes away.
    std::jthread m_thread;
};

} // namespace dravnik::app
