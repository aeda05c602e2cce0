#pragma once

#include <QString>

class QDateEdit;
class QWidget;

// A day picker of the CRM search panels: today, a calendar to drop down, "yyyy-MM-dd".
QDateEdit* NewDayPicker(const QString& Name, QWidget* Parent);
