#include "app/window/operator_button.h"

#include "app/desk.h"

#include <QMenu>
#include <QMessageBox>
#include <QPointer>

namespace dravnik::app {

OperatorButton::OperatorButton(Desk& desk, std::function<void()> signIn, std::function<void()> manage)
    : m_desk(desk)
{
    setObjectName(QStringLiteral("operatorButton"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::NoFocus);
    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Зміна…")), &QAction::triggered, this, std::move(signIn));
    m_signOut = menu->addAction(QStringLiteral("Вийти з облікового запису"));
    connect(m_signOut, &QAction::triggered, this, [this] {
        try {
            m_desk.signOut();
        } catch (const std::exception& error) {
            QMessageBox::warning(window(), window()->windowTitle(), QString::fromStdString(error.what()));
        }
    });
    menu->addSeparator();
    m_manage = menu->addAction(QStringLiteral("Оператори…"));
    connect(m_manage, &QAction::triggered, this, std::move(manage));
    setMenu(menu);
    // The desk may outlive the window.
    desk.operators().changed.connect([button = QPointer<OperatorButton>(this)] {
        if (button) {
            button->showOperator();
        }
    });
    showOperator();
}

void OperatorButton::showOperator()
{
    const core::OperatorSession& session = m_desk.operators();
    setVisible(session.operatorsDefined());
    const auto& signedIn = session.signedIn();
    setText(signedIn ? QString::fromStdString(signedIn->name + " (" + std::string(core::roleTitle(signedIn->role)) + ")")
                     : QStringLiteral("Увійти…"));
    setToolTip(signedIn ? QStringLiteral("Оператор на зміні") : QStringLiteral("Ніхто не увійшов: дії оператора чекають входу"));
    m_signOut->setEnabled(signedIn.has_value());
    m_manage->setEnabled(signedIn && signedIn->role == core::Role::Admin);
}

} // namespace dravnik::app
