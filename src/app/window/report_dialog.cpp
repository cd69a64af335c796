#include "app/window/report_dialog.h"

#include "app/history_options.h"
#include "app/report/report_files.h"
#include "app/window/date_edit.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace dravnik::app {
namespace {

constexpr int kDefaultDays = 30;

} // namespace

ReportDialog::ReportDialog(Setup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)), m_objects(new QLineEdit), m_make(new QPushButton),
      m_save(new QPushButton(QStringLiteral("Зберегти…"))), m_state(new QLabel), m_preview(new QTextBrowser)
{
    setObjectName(QStringLiteral("ReportDialog"));
    setWindowTitle(QStringLiteral("Звіт"));
    const QDate today = qDate(core::dateOf(m_setup.clock.now()));
    m_from = dateEdit("reportFrom", today.addDays(1 - kDefaultDays));
    m_to = dateEdit("reportTo", today);
    m_objects->setObjectName(QStringLiteral("reportObjects"));
    m_objects->setPlaceholderText(QStringLiteral("усі"));
    m_objects->setToolTip(QStringLiteral("Номери об’єктів через кому; порожньо — усі об’єкти"));
    m_make->setObjectName(QStringLiteral("reportMake"));
    m_save->setObjectName(QStringLiteral("reportSave"));
    m_save->setToolTip(QStringLiteral("Зберегти звіт у PDF (сторінки A4) або HTML"));
    m_save->setEnabled(false);
    m_state->setObjectName(QStringLiteral("reportState"));
    m_preview->setObjectName(QStringLiteral("reportPreview"));
    setReading(false);

    auto* inputs = new QHBoxLayout;
    inputs->addWidget(new QLabel(QStringLiteral("Об`єкти:")));
    inputs->addWidget(m_objects, 1);
    inputs->addWidget(new QLabel(QStringLiteral("З:")));
    inputs->addWidget(m_from);
    inputs->addWidget(new QLabel(QStringLiteral("по:")));
    inputs->addWidget(m_to);
    inputs->addWidget(m_make);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_state, 1);
    bottom->addWidget(m_save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addWidget(m_preview, 1);
    layout->addLayout(bottom);
    resize(900, 640);

    connect(m_make, &QPushButton::clicked, this, &ReportDialog::makeOrStop);
    connect(m_objects, &QLineEdit::returnPressed, this, &ReportDialog::makeOrStop);
    connect(m_save, &QPushButton::clicked, this, &ReportDialog::save);
}

ReportDialog::~ReportDialog() = default;

std::optional<core::HistoryFilter> ReportDialog::filterFromInputs()
{
    core::HistoryFilter filter;
    const QStringList objects =
        m_objects->text().split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    for (const QString& object : objects) {
        if (const std::string why = addObjectOption(filter, object.toStdString()); !why.empty()) {
            QString said = QString::fromStdString(why);
            said[0] = said[0].toUpper(); // a sentence of its own here
            m_state->setText(said);
            return std::nullopt;
        }
    }
    filter.from = calendarDate(m_from->date());
    filter.to = calendarDate(m_to->date());
    if (*filter.from > *filter.to) {
        m_state->setText(QStringLiteral("Початкова дата пізніша за кінцеву: звіт неможливий"));
        return std::nullopt;
    }
    return filter;
}

void ReportDialog::makeOrStop()
{
    if (m_reading) {
        m_thread.request_stop();
        return;
    }
    // A report of other choices must not pass for this one's.
    m_preview->clear();
    m_pictures.reset();
    m_data.reset();
    m_save->setEnabled(false);
    const std::optional<core::HistoryFilter> filter = filterFromInputs();
    if (!filter) {
        return;
    }
    setReading(true);
    m_thread = std::jthread([this, folder = m_setup.workFolder, filter = *filter,
                             now = m_setup.clock.now()](std::stop_token stop) {
        auto data = std::make_shared<ReportData>(readReport(folder, filter, now, stop));
        QMetaObject::invokeMethod(
            this, [this, data] { readingEnded(data); }, Qt::QueuedConnection);
    });
}

void ReportDialog::readingEnded(std::shared_ptr<ReportData> data)
{
    setReading(false);
    if (data->summary.cancelled) {
        m_state->setText(QStringLiteral("Звіт зупинено"));
        return;
    }
    m_data = std::move(data);
    m_pictures = std::make_unique<ReportPictures>(*m_data);
    // The preview's document is a child of the preview; the one it replaces goes now.
    QTextDocument* shown = m_pictures->document().release();
    shown->setParent(m_preview);
    m_preview->setDocument(shown);
    delete m_document;
    m_document = shown;
    QString state = QStringLiteral("Подій: %1").arg(m_data->figures.events);
    if (!m_data->summary.journalFound) {
        state = QStringLiteral("Журналу немає в теці %1").arg(QString::fromStdString(m_setup.workFolder.string()));
    } else if (!m_data->summary.unreadable.empty()) {
        state += QStringLiteral("; не прочитано файлів: %1").arg(m_data->summary.unreadable.size());
    }
    m_state->setText(state);
    m_save->setEnabled(true);
}

void ReportDialog::save()
{
    if (!m_pictures) {
        return;
    }
    const std::optional<std::string> file = m_setup.dialogs.chooseSaveFile(
        {"Зберегти звіт", m_setup.workFolder.string(), "PDF|*.pdf|HTML|*.html", "pdf", true});
    if (!file) {
        return;
    }
    const QString path = QString::fromStdString(*file);
    const bool html = path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) ||
                      path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive);
    if (!html && !path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        m_setup.dialogs.message("Звіт буває у файлі .pdf або .html: " + *file, core::MessageKind::Error);
        return;
    }
    if (m_setup.recordSave) {
        try {
            m_setup.recordSave(*file + ", подій: " + std::to_string(m_data->figures.events));
        } catch (const std::exception& refused) {
            m_setup.dialogs.message(refused.what(), core::MessageKind::Error);
            return;
        }
    }
    const QString why = html ? writeReportHtml(*m_pictures, path) : writeReportPdf(*m_pictures, path);
    if (why.isEmpty()) {
        m_setup.dialogs.message("Звіт збережено: " + *file, core::MessageKind::Information);
    } else {
        m_setup.dialogs.message(why.toStdString(), core::MessageKind::Error);
    }
}

void ReportDialog::setReading(bool reading)
{
    m_reading = reading;
    m_make->setText(reading ? QStringLiteral("Зупинити") : QStringLiteral("Скласти"));
    if (reading) {
        m_state->setText(QStringLiteral("Читання журналу…"));
    }
}

} // namespace dravnik::app
