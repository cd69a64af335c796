#include "app/window/operators_dialog.h"

#include "app/desk.h"
#include "core/dispositions.h"
#include "core/durable_file.h"
#include "core/password_hash.h"
#include "core/text_lines.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace dravnik::app {
namespace {

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

constexpr core::Role kRoles[] = {core::Role::Operator, core::Role::Senior, core::Role::Admin};

} // namespace

OperatorsDialog::OperatorsDialog(Desk& desk, QWidget* parent)
    : QDialog(parent), m_desk(desk), m_list(new QTableWidget(0, 2))
{
    setObjectName(QStringLiteral("OperatorsDialog"));
    setWindowTitle(QStringLiteral("Оператори"));
    m_list->setObjectName(QStringLiteral("operatorsList"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Оператор"), QStringLiteral("Роль")});
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->setColumnWidth(0, 220);

    auto* buttons = new QVBoxLayout;
    const std::pair<const char*, void (OperatorsDialog::*)()> actions[] = {
        {"Додати…", &OperatorsDialog::add},           {"Пароль…", &OperatorsDialog::changePassword},
        {"Роль…", &OperatorsDialog::changeRole},      {"Видалити", &OperatorsDialog::remove},
        {"Рішення щодо тривог…", &OperatorsDialog::editDispositions},
    };
    for (const auto& [caption, action] : actions) {
        auto* button = new QPushButton(QString::fromUtf8(caption));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Закрити"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(560, 320);
}

void OperatorsDialog::showList()
{
    const auto& accounts = m_desk.operators().operators().accounts();
    m_list->setRowCount(static_cast<int>(accounts.size()));
    for (int row = 0; row < static_cast<int>(accounts.size()); ++row) {
        const core::OperatorAccount& account = accounts[static_cast<std::size_t>(row)];
        m_list->setItem(row, 0, new QTableWidgetItem(text(account.name)));
        m_list->setItem(row, 1, new QTableWidgetItem(text(core::roleTitle(account.role))));
    }
}

QString OperatorsDialog::chosenName() const
{
    const QTableWidgetItem* item = m_list->item(m_list->currentRow(), 0);
    return item == nullptr ? QString() : item->text();
}

void OperatorsDialog::tell(const std::string& problem)
{
    QMessageBox::warning(this, windowTitle(), text(problem));
}

std::string OperatorsDialog::askPassword(const QString& forWhom)
{
    for (;;) {
        bool ok = false;
        const QString first = QInputDialog::getText(this, windowTitle(), QStringLiteral("Новий пароль для %1:").arg(forWhom),
                                                    QLineEdit::Password, {}, &ok);
        if (!ok) {
            return {};
        }
        const QString second = QInputDialog::getText(this, windowTitle(), QStringLiteral("Ще раз:"), QLineEdit::Password,
                                                     {}, &ok);
        if (!ok) {
            return {};
        }
        std::string password = first.toStdString();
        if (first != second) {
            tell("Паролі не збігаються");
        } else if (const std::string problem = core::passwordProblem(password); !problem.empty()) {
            tell(problem);
        } else {
            return password;
        }
        core::forgetPassword(password);
    }
}

std::optional<core::Role> OperatorsDialog::askRole(const QString& forWhom, core::Role current)
{
    QStringList titles;
    for (const core::Role role : kRoles) {
        titles << text(core::roleTitle(role));
    }
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, windowTitle(), QStringLiteral("Роль для %1:").arg(forWhom), titles,
                                                 static_cast<int>(current), false, &ok);
    if (!ok) {
        return std::nullopt;
    }
    return kRoles[titles.indexOf(chosen)];
}

void OperatorsDialog::change(const std::function<std::string(core::OperatorList&)>& apply, const std::string& details)
{
    core::OperatorList list = m_desk.operators().operators();
    if (const std::string problem = apply(list); !problem.empty()) {
        tell(problem);
        return;
    }
    try {
        m_desk.operators().saveOperators(list, details);
    } catch (const std::exception& error) {
        tell(error.what());
    }
    showList();
}

void OperatorsDialog::add()
{
    bool ok = false;
    const std::string name =
        QInputDialog::getText(this, windowTitle(), QStringLiteral("Ім'я нового оператора:"), QLineEdit::Normal, {}, &ok)
            .trimmed()
            .toStdString();
    if (!ok || name.empty()) {
        return;
    }
    const std::optional<core::Role> role = askRole(text(name), core::Role::Operator);
    if (!role) {
        return;
    }
    if (const std::string problem = m_desk.operators().operators().whyNotAdd(name, *role); !problem.empty()) {
        tell(problem);
        return;
    }
    std::string password = askPassword(text(name));
    if (password.empty()) {
        return;
    }
    m_desk.hashPassword(std::move(password), [dialog = QPointer<OperatorsDialog>(this), name, role = *role](const std::string& hash) {
        if (dialog) {
            dialog->change([&](core::OperatorList& list) { return list.add({name, role, hash}); },
                           "додано " + name + " (" + std::string(core::roleTitle(role)) + ")");
        }
    });
}

void OperatorsDialog::changePassword()
{
    const QString name = chosenName();
    if (name.isEmpty()) {
        return;
    }
    std::string password = askPassword(name);
    if (password.empty()) {
        return;
    }
    m_desk.hashPassword(std::move(password), [dialog = QPointer<OperatorsDialog>(this), name = name.toStdString()](const std::string& hash) {
        if (dialog) {
            dialog->change([&](core::OperatorList& list) { return list.setPasswordHash(name, hash); },
                           "змінено пароль " + name);
        }
    });
}

void OperatorsDialog::changeRole()
{
    const QString name = chosenName();
    const core::OperatorAccount* account = m_desk.operators().operators().find(name.toStdString());
    if (account == nullptr) {
        return;
    }
    const std::optional<core::Role> role = askRole(name, account->role);
    if (!role || *role == account->role) {
        return;
    }
    change([&](core::OperatorList& list) { return list.setRole(name.toStdString(), *role); },
           "роль " + name.toStdString() + ": " + std::string(core::roleTitle(*role)));
}

void OperatorsDialog::remove()
{
    const QString name = chosenName();
    if (name.isEmpty() ||
        QMessageBox::question(this, windowTitle(), QStringLiteral("Видалити оператора %1?").arg(name)) != QMessageBox::Yes) {
        return;
    }
    change([&](core::OperatorList& list) { return list.remove(name.toStdString()); }, "видалено " + name.toStdString());
}

void OperatorsDialog::editDispositions()
{
    std::string lines;
    for (const std::string& disposition : m_desk.operators().dispositions().texts()) {
        lines += disposition + "\n";
    }
    bool ok = false;
    const QString edited = QInputDialog::getMultiLineText(
        this, windowTitle(), QStringLiteral("Рішення щодо тривог, одне в рядку (номер — це рядок):"), text(lines), &ok);
    if (!ok) {
        return;
    }
    core::DispositionList list = m_desk.operators().dispositions();
    std::vector<std::string> texts = core::splitLines(edited.trimmed().toStdString());
    if (const std::string problem = list.set(std::move(texts)); !problem.empty()) {
        tell(problem);
        return;
    }
    try {
        m_desk.operators().saveDispositions(list, "змінено список рішень");
    } catch (const std::exception& error) {
        tell(error.what());
    }
}

} // namespace dravnik::app
