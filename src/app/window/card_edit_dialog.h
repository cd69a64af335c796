#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

namespace dravnik::app {

class Desk;

// "Картка об'єкта N": the card's text as its file holds it (or a new card
// with the name and address the object file gives), edited in place and
// saved only when it reads back whole and the operator may edit object data.
class CardEditDialog final : public QDialog {
    Q_OBJECT
public:
    CardEditDialog(Desk& desk, std::string account, QWidget* parent);

private:
    void save();

    Desk& m_desk;
    std::string m_account;
    QPlainTextEdit* m_text;
};

} // namespace dravnik::app
