#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dravnik::app {

// Where an operator signs in: the desk itself, or an operator seat that
// asks the desk. The check is never made on the window's thread.
struct SignInPlace {
    std::function<std::vector<std::string>()> names; // offered to pick from; none at a seat
    std::function<std::string()> working;            // who works there now; empty: nobody
    // Calls done once: empty when the operator is in, else why not.
    std::function<void(const std::string& name, std::string password, std::function<void(const std::string&)> done)>
        signIn;
};

// "Вхід оператора": a name and a password. The password is checked away
// from the window's thread, so the window and the panels' answers go on
// while it is; the dialog closes once the operator is in, or says why not.
// Opened at start where operators are defined, and for a shift change.
class SignInDialog final : public QDialog {
    Q_OBJECT
public:
    SignInDialog(SignInPlace place, QWidget* parent);

    // Shows it afresh, with the names of the operators now.
    void offer();

private:
    void signIn();

    SignInPlace m_place;
    QComboBox* m_name;
    QLineEdit* m_password;
    QLabel* m_state;
    QPushButton* m_signIn;
};

} // namespace dravnik::app
