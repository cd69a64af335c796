#include "app/window/qt_dialogs.h"

#include "app/window/acknowledgement_dialog.h"
#include "app/window/file_filter.h"
#include "app/window_controls.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace dravnik::app {
namespace {

QString text(std::string_view utf8)
{
    QString converted = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return converted;
}

QMessageBox::Icon iconOf(core::MessageKind kind)
{
    switch (kind) {
    case core::MessageKind::Plain: return QMessageBox::NoIcon;
    case core::MessageKind::Information: return QMessageBox::Information;
    case core::MessageKind::Warning: return QMessageBox::Warning;
    case core::MessageKind::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// A Yes/No box that tells whether it was closed by its close box: Qt
// counts that as the Escape answer, the operator's question as going ahead.
class ConfirmationBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closedByCloseBox() const { return m_closed; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        m_closed = true;
        QMessageBox::closeEvent(event);
    }

private:
    bool m_closed = false;
};

// A box from a window hidden in the tray (or not yet shown) stands on its own,
// so that the operator sees it.
QWidget* shownOrNone(QWidget* window) { return window != nullptr && window->isVisible() ? window : nullptr; }

const QString& title()
{
    static const QString kTitle = QString::fromUtf8(kApplicationTitle.data(), kApplicationTitle.size());
    return kTitle;
}

} // namespace

void QtDialogs::message(std::string_view message, core::MessageKind kind)
{
    if (m_answerNextYes) {
        // Closing on a stop signal: nobody is there to read a box.
        std::fprintf(stderr, "dravnik: %.*s\n", static_cast<int>(message.size()), message.data());
        return;
    }
    QMessageBox box(iconOf(kind), title(), text(message), QMessageBox::Ok, shownOrNone(m_parent));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtDialogs::confirm(std::string_view question)
{
    if (m_answerNextYes) {
        m_answerNextYes = false;
        return true;
    }
    ConfirmationBox box(QMessageBox::Question, title(), text(question), QMessageBox::Yes | QMessageBox::No,
                        shownOrNone(m_parent));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    return box.closedByCloseBox() || box.clickedButton() != box.button(QMessageBox::No);
}

std::optional<std::string> QtDialogs::chooseFile(const core::FileDialogOptions& options, bool save)
{
    QFileDialog dialog(shownOrNone(m_parent), text(options.title), text(options.initialFolder), qtFileFilter(options.filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(text(options.defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

std::optional<core::Dialogs::AckChoice> QtDialogs::chooseAcknowledgement(std::string_view what,
                                                                        const std::vector<std::string>& dispositions)
{
    AcknowledgementDialog dialog(std::string(what), dispositions, shownOrNone(m_parent));
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.choice();
}

std::optional<std::string> QtDialogs::chooseSaveFile(const core::FileDialogOptions& options)
{
    return chooseFile(options, true);
}

std::optional<std::string> QtDialogs::chooseOpenFile(const core::FileDialogOptions& options)
{
    return chooseFile(options, false);
}

} // namespace dravnik::app
