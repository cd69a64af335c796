#include "app/window/card_edit_dialog.h"

#include "app/desk.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dravnik::app {

CardEditDialog::CardEditDialog(Desk& desk, std::string account, QWidget* parent)
    : QDialog(parent), m_desk(desk), m_account(std::move(account)), m_text(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("CardEditDialog"));
    setWindowTitle(QStringLiteral("Картка об'єкта %1").arg(QString::fromStdString(m_account)));
    m_text->setObjectName(QStringLiteral("cardText"));
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    try {
        m_text->setPlainText(QString::fromStdString(m_desk.cardText(m_account)));
    } catch (const std::exception& error) {
        m_text->setPlainText(QString());
        m_text->setPlaceholderText(QString::fromStdString(error.what()));
    }
    auto* hint = new QLabel(QStringLiteral("Розділи: [object], [contacts], [zones], [users], [plan:alarm] … "
                                           "[plan:schedule], [schedule]; формат — у посібнику."));
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Зберегти"));
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("cardSave"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Скасувати"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CardEditDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(640, 520);
}

void CardEditDialog::save()
{
    try {
        m_desk.saveCard(m_account, m_text->toPlainText().toStdString());
        accept();
    } catch (const std::exception& error) {
        // The text stays for the operator to mend.
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(error.what()));
    }
}

} // namespace dravnik::app
