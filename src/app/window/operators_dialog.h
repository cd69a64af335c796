#pragma once

#include "core/operators.h"

#include <QDialog>

#include <functional>
#include <string>

class QTableWidget;

namespace dravnik::app {

class Desk;

// "Оператори": an administrator adds operators, changes their roles and
// passwords, removes them, and edits the list of dispositions. Every change
// is saved at once and goes on record; a new password is hashed away from
// the desk's thread.
class OperatorsDialog final : public QDialog {
    Q_OBJECT
public:
    OperatorsDialog(Desk& desk, QWidget* parent);

    void showList();

private:
    QString chosenName() const;
    void add();
    void changePassword();
    void changeRole();
    void remove();
    void editDispositions();
    // A password typed twice and good enough; empty when the operator gave up.
    std::string askPassword(const QString& forWhom);
    std::optional<core::Role> askRole(const QString& forWhom, core::Role current);
    // Applies a change to a copy of the list (it returns why it cannot, or
    // empty), then saves it on record.
    void change(const std::function<std::string(core::OperatorList&)>& apply, const std::string& details);
    void tell(const std::string& problem);

    Desk& m_desk;
    QTableWidget* m_list;
};

} // namespace dravnik::app
