#pragma once

#include <QDate>
#include <QDateTime>
#include <QLineEdit>

// A box that holds a calendar date without time of day, in the user's short date format (with a
// four-digit year). Day zero, 30 December 1899, and a null date show as an empty box; an empty box
// gives back day zero. A text that is no date raises ConversionError when the date is read.
class DateBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    static QDate dayZero() { return QDate(1899, 12, 30); }
    static QString displayFormat();

    void setDate(const QDate& date);
    void setDateTime(const QDateTime& value) { setDate(value.isValid() ? value.date() : QDate()); }
    void setValue(const QVariant& value);
    QDate date() const;
    // The date at midnight, as the statements bind it.
    QDateTime dateTime() const { return QDateTime(date(), QTime(0, 0)); }
};
