#include "app/window/date_edit.h"

#include <QDateEdit>

namespace dravnik::app {

QDateEdit* dateEdit(const char* objectName, const QDate& date)
{
    auto* edit = new QDateEdit(date);
    edit->setObjectName(QString::fromUtf8(objectName));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return edit;
}

} // namespace dravnik::app
