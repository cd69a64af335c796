#pragma once

#include "core/calendar_date.h"

#include <QDate>

class QDateEdit;

namespace dravnik::app {

inline QDate qDate(const core::CalendarDate& date) { return {date.year, date.month, date.day}; }
inline core::CalendarDate calendarDate(const QDate& date) { return {date.year(), date.month(), date.day()}; }

// A date field of a search: dd.MM.yyyy with a calendar to pick from.
QDateEdit* dateEdit(const char* objectName, const QDate& date);

} // namespace dravnik::app
