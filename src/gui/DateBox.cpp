#include "gui/DateBox.h"

#include "core/Errors.h"

#include <QLocale>

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(10);
}

QString DateBox::displayFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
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
    else
        setDateTime(value.toDateTime());
}

QDate DateBox::date() const
{
    const QString value = text().trimmed();
    if (value.isEmpty())
        return dayZero();
    QDate date = QLocale().toDate(value, displayFormat());
    if (!date.isValid())
        date = QLocale().toDate(value, QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::fromString(value, Qt::ISODate);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("'%1' is not a valid date.").arg(text()));
    return date;
}
