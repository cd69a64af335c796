#include "app/window/acknowledgement_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace dravnik::app {
namespace {

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

} // namespace

AcknowledgementDialog::AcknowledgementDialog(const std::string& what, const std::vector<std::string>& dispositions,
                                             QWidget* parent)
    : QDialog(parent), m_disposition(new QComboBox), m_comment(new QLineEdit)
{
    setObjectName(QStringLiteral("AcknowledgementDialog"));
    setWindowTitle(QStringLiteral("Підтвердження"));
    m_disposition->setObjectName(QStringLiteral("ackDisposition"));
    m_disposition->addItem(QStringLiteral("(не вказано)"));
    for (std::size_t i = 0; i < dispositions.size(); ++i) {
        m_disposition->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(text(dispositions[i])));
    }
    m_comment->setObjectName(QStringLiteral("ackComment"));
    m_comment->setMaxLength(200);
    m_comment->setMinimumWidth(360);

    auto* subject = new QLabel(text(what));
    subject->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Підтвердити"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(subject);
    form->addRow(QStringLiteral("Що зроблено:"), m_disposition);
    form->addRow(QStringLiteral("Коментар:"), m_comment);
    form->addRow(buttons);
    m_disposition->setFocus();
}

core::Dialogs::AckChoice AcknowledgementDialog::choice() const
{
    return {m_disposition->currentIndex(), m_comment->text().trimmed().toStdString()};
}

} // namespace dravnik::app
