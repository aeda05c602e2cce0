/*
 * Creates the date edit used as a day picker, starting on today with a drop-down calendar.
 */
#include "DayPicker.h"

#include <QDateEdit>

QDateEdit* NewDayPicker(const QString& Name, QWidget* Parent)
{
    auto* picker = new QDateEdit(QDate::currentDate(), Parent);
    picker->setObjectName(Name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return picker;
}
