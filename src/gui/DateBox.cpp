#include "gui/DateBox.h"

#include "core/Clock.h"
#include "core/Errors.h"

#include <QLocale>
#include <QRegularExpression>

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(10);
}

namespace {

// Qt reads "yy" as 19yy, which also refuses 29 February of a year such as 2000 (1900 was no leap
// year), so a two-digit year is read here: the fields in the format's order and separators, the year
// placed around today.
QDate dateWithTwoDigitYear(const QString& text, const QString& fourDigitFormat)
{
    QString pattern = QStringLiteral("^");
    QString order;
    bool quoted = false;
    for (qsizetype i = 0; i < fourDigitFormat.size();) {
        const QChar c = fourDigitFormat.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < fourDigitFormat.size() && fourDigitFormat.at(i + run) == c)
            ++run;
        if (!quoted && (c == u'd' || c == u'M' || c == u'y')) {
            pattern += c == u'y' ? QStringLiteral("(\\d{2})") : QStringLiteral("(\\d{1,2})");
            order += c;
        } else {
            pattern += QRegularExpression::escape(fourDigitFormat.mid(i, run));
        }
        i += run;
    }
    const QRegularExpressionMatch match = QRegularExpression(pattern + u'$').match(text);
    if (!match.hasMatch() || order.size() != 3)
        return {};
    int year = 0, month = 0, day = 0;
    for (qsizetype field = 0; field < order.size(); ++field) {
        const int number = match.captured(int(field) + 1).toInt();
        if (order.at(field) == u'y')
            year = yearOfTwoDigits(number, currentDateTime().date().year());
        else if (order.at(field) == u'M')
            month = number;
        else
            day = number;
    }
    return QDate(year, month, day);
}

} // namespace

QString DateBox::displayFormat()
{
    QString format = fourDigitYearDateFormat();
    // A format with month names or longer than the box falls back to the form of the status bar's
    // clock, so that a window shows its dates one way.
    const QString sample = QLocale().toString(QDate(2000, 12, 31), format);
    if (sample.size() > 10 || format.contains(QLatin1String("MMM")))
        format = QStringLiteral("MM%1dd%1yyyy").arg(dateSeparator());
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
    if (!date.isValid() && format.contains(QLatin1String("yyyy")))
        date = dateWithTwoDigitYear(value, format);
    if (!date.isValid())
        date = QDate::fromString(value, Qt::ISODate);
    if (!date.isValid())
        throw ConversionError(QStringLiteral("'%1' is not a valid date.").arg(text()));
    return date;
}
