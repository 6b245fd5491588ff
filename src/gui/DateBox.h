#pragma once

#include <QDate>
#include <QDateTime>
#include <QLineEdit>

// A box that holds a calendar date without time of day, in the user's short date format (with a
// four-digit year). Day zero, 30 December 1899, and a null date show as an empty box; an empty box
// gives back day zero. A year typed with two digits is read within the hundred years that start 80
// years before today's. A text that is no date raises ConversionError when the date is read.
// The box carries a date, never a moment: no time zone can turn it into another day or none.
class DateBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    static QDate dayZero() { return QDate(1899, 12, 30); }
    static QString displayFormat();

    void setDate(const QDate& date);
    // Shows the date part of a moment as its own fields give it.
    void setDateTime(const QDateTime& value) { setDate(value.date()); }
    // A stored date as a query reads it: a date-time, a date, or NULL.
    void setValue(const QVariant& value);
    QDate date() const;
};
