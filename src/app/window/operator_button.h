#pragma once

#include <QToolButton>

#include <functional>

namespace dravnik::app {

class Desk;

// Who is on duty, in the bottom bar where operators sign in: the name and
// role, and a menu with "Зміна…" (the next operator signs in), "Вийти з
// облікового запису" and, for an administrator, "Оператори…". Hidden on a
// desk without operators.
class OperatorButton final : public QToolButton {
    Q_OBJECT
public:
    OperatorButton(Desk& desk, std::function<void()> signIn, std::function<void()> manage);

    void showOperator();

private:
    Desk& m_desk;
    QAction* m_signOut;
    QAction* m_manage;
};

} // namespace dravnik::app
