#pragma once
// A date-time picker of the access windows: date and time on a 24-hour clock
// with seconds and leading zeros, the date chosen from a drop-down calendar,
// and an empty state of its own that shows "00.00.0000 00:00".
#include <QDateTimeEdit>

#include "uUserBaseTypes.h"

class TDTPicker : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TDTPicker(QWidget *Parent = nullptr);

    bool IsEmpty() const;
    void SetEmpty();
    // The moment shown, 0 while empty.
    TDateTime Value() const;
    void SetValue(TDateTime Value);
};
