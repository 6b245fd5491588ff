#include "gui/DateBox.h"

#include "core/Clock.h"
#include "core/Errors.h"

#include <QLocale>

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(10);
}

QString DateBox::displayFormat()
{
    QString format = fourDigitYearDateFormat();
    // A format with month names or longer than the box falls back to the ISO form.
    const QString sample = QLocale().toString(QDate(2000, 12, 31), format);
    if (sample.size() > 10 || format.contains(QLatin1String("MMM")))
        format = QStringLiteral("yyyy-MM-dd");
    return format;
}

void DateBox::setDate(const QDate& date)
{
    if (!date.isValid() || date == dayZero())
        clear();
    else
        setText(QLocale().toString(date, displayFormat()));
}

void DateBox::setValue(const QVariant& value)
{
    if (value.isNull())
        setDate(QDate());
    else if (value.typeId() == QMetaType::QDate)
        setDate(value.toDate());
    else
        setDateTime(value.toDateTime());
}

QDate DateBox::date() const
{
    const QString value = text().trimmed();
    if (value.isEmpty())
        return dayZero();
    const QString format = displayFormat();
    QDate date = QLocale().toDate(value, format);
    if (!date.isValid() && format.contains(QLatin1String("yyyy"))) {
        // Qt reads "yy" as 19yy; the year is placed around today instead.
        QString twoDigits = format;
        twoDigits.replace(QLatin1String("yyyy"), QLatin1String("yy"));
        date = QLocale().toDate(value, twoDigits);
        if (date.isValid())
            date = QDate(yearOfTwoDigits(date.year() % 100, currentDateTime().date().year()), date.month(),
                         date.day());
    }
    if (!date.isValid())
        date = QDate::fromString(value, Qt::ISODate);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("'%1' is not a valid date.").arg(text()));
    return date;
}
