#include "app/window/history_dialog.h"

#include "app/history_export.h"
#include "app/window/date_edit.h"
#include "app/window/history_results_model.h"
#include "core/cp1251.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace dravnik::app {
namespace {

constexpr int kDefaultDays = 7;
constexpr int kColumnWidths[] = {120, 50, 48, 300, 48, 60, 250, 120, 90, 120, 70, 200, 250};
// Found events go to the window in batches: often enough to watch them
// come, seldom enough not to flood its event loop.
constexpr std::size_t kBatchSize = 500;
constexpr auto kBatchInterval = std::chrono::milliseconds(100);

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

} // namespace

HistoryDialog::HistoryDialog(Setup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)), m_object(new QLineEdit), m_search(new QPushButton),
      m_export(new QPushButton(QStringLiteral("Експорт CSV"))), m_count(new QLabel),
      m_model(new HistoryResultsModel(palette(), this))
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(QStringLiteral("Історія"));
    const QDate today = qDate(core::dateOf(m_setup.clock.now()));
    m_from = dateEdit("historyFrom", today.addDays(-kDefaultDays));
    m_to = dateEdit("historyTo", today);

    auto* results = new QTableView;
    results->setObjectName(QStringLiteral("historyResults"));
    results->setModel(m_model);
    results->setSelectionBehavior(QAbstractItemView::SelectRows);
    results->verticalHeader()->setDefaultSectionSize(22);
    results->verticalHeader()->hide();
    results->horizontalHeader()->setStretchLastSection(true);
    for (int column = 0; column < static_cast<int>(std::size(kColumnWidths)); ++column) {
        results->setColumnWidth(column, kColumnWidths[column]);
    }

    m_count->setObjectName(QStringLiteral("historyCount"));
    m_export->setObjectName(QStringLiteral("historyExport"));
    m_export->setEnabled(false);
    connect(m_export, &QPushButton::clicked, this, &HistoryDialog::exportCsv);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count, 1);
    bottom->addWidget(m_export);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildInputs());
    layout->addWidget(results, 1);
    layout->addLayout(bottom);
    setSearching(false);
    resize(1000, 600);
}

HistoryDialog::~HistoryDialog()
{
    m_searchThread.request_stop();
    m_exportThread.request_stop();
}

void HistoryDialog::hideEvent(QHideEvent* event)
{
    // A search nobody watches is not worth the disk; an export runs on.
    m_searchThread.request_stop();
    QDialog::hideEvent(event);
}

QWidget* HistoryDialog::buildInputs()
{
    auto* inputs = new QWidget;
    auto* rows = new QVBoxLayout(inputs);
    rows->setContentsMargins(0, 0, 0, 0);

    auto* first = new QHBoxLayout;
    m_object->setObjectName(QStringLiteral("historyObject"));
    m_object->setMaxLength(4);
    m_object->setFixedWidth(60);
    m_object->setPlaceholderText(QStringLiteral("усі"));
    first->addWidget(new QLabel(QStringLiteral("Об`єкт:")));
    first->addWidget(m_object);
    first->addSpacing(12);
    first->addWidget(new QLabel(QStringLiteral("З:")));
    first->addWidget(m_from);
    first->addWidget(new QLabel(QStringLiteral("по:")));
    first->addWidget(m_to);
    first->addSpacing(12);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setDefault(true);
    connect(m_search, &QPushButton::clicked, this, &HistoryDialog::searchOrStop);
    first->addWidget(m_search);
    first->addStretch();
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        m_kinds[i] = new QCheckBox(text(m_setup.kinds[i].caption));
        m_kinds[i]->setObjectName(QStringLiteral("historyKind%1").arg(i + 1));
        m_kinds[i]->setChecked(m_setup.kinds[i].checked);
        second->addWidget(m_kinds[i]);
    }
    second->addStretch();
    rows->addLayout(second);
    return inputs;
}

std::optional<core::HistoryFilter> HistoryDialog::filterFromInputs()
{
    core::HistoryFilter filter;
    const std::string account = core::utf8ToCp1251(m_object->text().trimmed().toStdString());
    if (!account.empty()) {
        if (account.size() != 4) {
            showRefusal(QStringLiteral("Номер об’єкта має чотири символи"));
            return std::nullopt;
        }
        filter.accounts.push_back(account);
    }
    filter.from = calendarDate(m_from->date());
    filter.to = calendarDate(m_to->date());
    if (*filter.from > *filter.to) {
        showRefusal(QStringLiteral("Початкова дата пізніша за кінцеву: пошук неможливий"));
        return std::nullopt;
    }
    // Events of none of the six categories stay out, as in the event table.
    filter.kinds = 0;
    for (std::size_t i = 0; i < m_kinds.size(); ++i) {
        filter.kinds |= m_kinds[i]->isChecked() ? 1u << (i + 1) : 0u;
    }
    if (filter.kinds == 0) {
        showRefusal(QStringLiteral("Позначте хоча б один вид подій"));
        return std::nullopt;
    }
    return filter;
}

void HistoryDialog::showRefusal(const QString& why)
{
    // Results of an earlier search must not pass for the answer to this one.
    m_model->clear();
    m_foundInAll = 0;
    m_export->setEnabled(false);
    m_count->setText(why);
}

void HistoryDialog::searchOrStop()
{
    if (m_searching) {
        m_searchThread.request_stop();
        return;
    }
    const std::optional<core::HistoryFilter> filter = filterFromInputs();
    if (!filter) {
        return;
    }
    m_model->clear();
    m_shownFilter = *filter;
    m_foundSoFar = 0;
    m_foundInAll = 0;
    setSearching(true);
    m_searchThread = std::jthread([this, folder = m_setup.workFolder, filter = *filter](std::stop_token stop) {
        auto batch = std::make_shared<std::vector<core::HistoryEvent>>();
        auto sent = std::chrono::steady_clock::now();
        long long held = 0;
        auto send = [&] {
            QMetaObject::invokeMethod(
                this, [this, batch] { addFound(std::move(*batch)); }, Qt::QueuedConnection);
            batch = std::make_shared<std::vector<core::HistoryEvent>>();
            sent = std::chrono::steady_clock::now();
        };
        const core::HistorySummary summary = core::searchHistory(
            folder, filter,
            [&](const core::HistoryEvent& event) {
                if (held < kShownLimit) {
                    batch->push_back(event);
                    ++held;
                }
                if (batch->size() >= kBatchSize || std::chrono::steady_clock::now() - sent >= kBatchInterval) {
                    send();
                }
            },
            stop);
        send();
        QMetaObject::invokeMethod(
            this, [this, summary] { searchEnded(summary); }, Qt::QueuedConnection);
    });
}

void HistoryDialog::addFound(std::vector<core::HistoryEvent> events)
{
    m_foundSoFar += static_cast<long long>(events.size());
    m_model->append(std::move(events));
    m_count->setText(QStringLiteral("Пошук… знайдено: %1").arg(m_foundSoFar));
}

void HistoryDialog::searchEnded(const core::HistorySummary& summary)
{
    setSearching(false);
    if (!summary.journalFound) {
        m_count->setText(QStringLiteral("Журналу немає в теці %1").arg(QString::fromStdString(m_setup.workFolder.string())));
        return;
    }
    QString count = QStringLiteral("Знайдено подій: %1").arg(summary.found);
    if (summary.found > m_model->rowCount()) {
        count += QStringLiteral(" (показано перші %1)").arg(m_model->rowCount());
    }
    if (summary.cancelled) {
        count += QStringLiteral("; пошук зупинено");
    }
    if (summary.damaged > 0) {
        count += QStringLiteral("; пошкоджених рядків: %1").arg(summary.damaged);
    }
    if (!summary.unreadable.empty()) {
        count += QStringLiteral("; не прочитано файлів: %1").arg(summary.unreadable.size());
    }
    m_count->setText(count);
    m_foundInAll = summary.cancelled ? 0 : summary.found;
    m_export->setEnabled(m_foundInAll > 0 && !m_exporting);
}

void HistoryDialog::exportCsv()
{
    const std::optional<std::string> file = m_setup.dialogs.chooseSaveFile(
        {"Експорт CSV", m_setup.workFolder.string(), "CSV|*.csv", "csv", true});
    if (!file) {
        return;
    }
    if (m_setup.recordExport) {
        try {
            m_setup.recordExport(*file + ", подій: " + std::to_string(m_foundInAll));
        } catch (const std::exception& refused) {
            m_setup.dialogs.message(refused.what(), core::MessageKind::Error);
            return;
        }
    }
    m_exporting = true;
    m_export->setEnabled(false);
    m_export->setText(QStringLiteral("Експорт…"));
    // What is shown is what goes out; only a result too large to show in
    // full is read again for the export.
    const bool allShown = m_foundInAll == m_model->rowCount();
    m_exportThread = std::jthread([this, path = std::filesystem::path(*file), folder = m_setup.workFolder,
                                   filter = m_shownFilter, shown = allShown ? m_model->events() : std::vector<core::HistoryEvent>{},
                                   allShown](std::stop_token stop) {
        const HistoryExport result =
            allShown ? exportEventsCsv(path, shown) : exportHistoryCsv(path, folder, filter, stop);
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                m_exporting = false;
                m_export->setText(QStringLiteral("Експорт CSV"));
                m_export->setEnabled(!m_searching && m_foundInAll > 0);
                if (result.error.empty()) {
                    m_setup.dialogs.message("Експортовано подій: " + std::to_string(result.written),
                                            core::MessageKind::Information);
                } else {
                    m_setup.dialogs.message("Не вдалося експортувати: " + result.error, core::MessageKind::Error);
                }
            },
            Qt::QueuedConnection);
    });
}

void HistoryDialog::setSearching(bool searching)
{
    m_searching = searching;
    m_search->setText(searching ? QStringLiteral("Зупинити") : QStringLiteral("Шукати"));
    if (searching) {
        m_export->setEnabled(false);
        m_count->setText(QStringLiteral("Пошук…"));
    }
}

} // namespace dravnik::app
