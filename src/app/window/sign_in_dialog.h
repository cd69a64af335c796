#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dravnik::app {

class Desk;

// "Вхід оператора": a name and a password. The desk checks the password
// away from its thread, so the window and the panels' answers go on while
// it does; the dialog closes once the operator is in, or says why not.
// Opened at start where operators are defined, and for a shift change.
class SignInDialog final : public QDialog {
    Q_OBJECT
public:
    SignInDialog(Desk& desk, QWidget* parent);

    // Shows it afresh, with the names of the operators now.
    void offer();

private:
    void signIn();

    Desk& m_desk;
    QComboBox* m_name;
    QLineEdit* m_password;
    QLabel* m_state;
    QPushButton* m_signIn;
};

} // namespace dravnik::app
