#pragma once

#include "gui/DateBox.h"

#include <QDateEdit>

// The date picker of the windows: a date in the format of the windows' date boxes. Tab leaves it for the next
// control, as a picker does (Qt's date edit would step through the day, month and year first); the
// arrow keys move between the parts.
class DatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr) : QDateEdit(parent)
    {
        setDisplayFormat(DateBox::displayFormat());
    }

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
