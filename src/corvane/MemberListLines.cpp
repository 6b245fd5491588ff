/*
 * Builds one member list line by joining the optional flagged prefix, ID, last name, first name
 * and year.
 */
#include "corvane/MemberListLines.h"

#include "database/Query.h"

#include <QStringBuilder>

QString MemberListLines::line(const QVariant& id, const QVariant& lastName, const QVariant& firstName,
                              const QVariant& year, bool flagged)
{
    // QStringBuilder's % joins all the pieces in one allocation; the first name and the year have
    // no blank between them.
    return (flagged ? flaggedPrefix() : QString()) % displayText(id) % QLatin1Char(' ') %
           displayText(lastName) % QLatin1Char(' ') % displayText(firstName) % displayText(year);
}
