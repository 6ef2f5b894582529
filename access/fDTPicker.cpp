#include "fDTPicker.h"

#include "fAccessKit.h"

TDTPicker::TDTPicker(QWidget *Parent) : QDateTimeEdit(Parent)
{
    setDisplayFormat("dd.MM.yyyy HH:mm:ss");
    setCalendarPopup(true);
    // Wide enough for the seconds and the calendar's button.
    setFixedWidth(fontMetrics().horizontalAdvance("00.00.0000 00:00:00") + 40);
    // The earliest moment the picker holds stands for none.
    setMinimumDateTime(DateTimeToQ(0));
    setSpecialValueText("00.00.0000 00:00");
    SetEmpty();
}

bool TDTPicker::IsEmpty() const { return dateTime() == minimumDateTime(); }

void TDTPicker::SetEmpty() { setDateTime(minimumDateTime()); }

TDateTime TDTPicker::Value() const { return IsEmpty() ? 0 : QToDateTime(dateTime()); }

void TDTPicker::SetValue(TDateTime Value)
{
    if (Value == 0)
        SetEmpty();
    else
        setDateTime(DateTimeToQ(Value));
}
