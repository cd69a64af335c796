#include "app/window/sign_in_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace dravnik::app {

SignInDialog::SignInDialog(SignInPlace place, QWidget* parent)
    : QDialog(parent), m_place(std::move(place)), m_name(new QComboBox), m_password(new QLineEdit), m_state(new QLabel),
      m_signIn(new QPushButton(QStringLiteral("Увійти")))
{
    setObjectName(QStringLiteral("SignInDialog"));
    setWindowTitle(QStringLiteral("Вхід оператора"));
    m_name->setObjectName(QStringLiteral("signInName"));
    m_name->setEditable(true);
    m_name->setMinimumWidth(240);
    m_password->setObjectName(QStringLiteral("signInPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_state->setObjectName(QStringLiteral("signInState"));
    m_state->setWordWrap(true);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setDefault(true);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_signIn, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(m_signIn, &QPushButton::clicked, this, &SignInDialog::signIn);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Оператор:"), m_name);
    form->addRow(QStringLiteral("Пароль:"), m_password);
    form->addRow(m_state);
    form->addRow(buttons);
}

void SignInDialog::offer()
{
    m_name->clear();
    for (const std::string& name : m_place.names()) {
        m_name->addItem(QString::fromStdString(name));
    }
    m_name->setCurrentIndex(-1);
    m_password->clear();
    const std::string working = m_place.working();
    m_state->setText(working.empty() ? QString()
                                     : QStringLiteral("Зміна: зараз працює %1").arg(QString::fromStdString(working)));
    m_signIn->setEnabled(true);
    open();
    m_name->setFocus();
}

void SignInDialog::signIn()
{
    const std::string name = m_name->currentText().trimmed().toStdString();
    std::string password = m_password->text().toStdString();
    m_password->clear();
    if (name.empty() || password.empty()) {
        m_state->setText(QStringLiteral("Вкажіть ім'я і пароль"));
        return;
    }
    m_signIn->setEnabled(false);
    m_state->setText(QStringLiteral("Перевірка…"));
    m_place.signIn(name, std::move(password), [dialog = QPointer<SignInDialog>(this)](const std::string& error) {
        if (!dialog) {
            return;
        }
        dialog->m_signIn->setEnabled(true);
        if (error.empty()) {
            dialog->m_state->clear();
            dialog->accept();
            return;
        }
        dialog->m_state->setText(QString::fromStdString(error));
        dialog->m_password->setFocus();
    });
}

} // namespace dravnik::app
