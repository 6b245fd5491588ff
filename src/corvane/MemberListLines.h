#pragma once

#include <QString>
#include <QVariant>

// The text of a member list line.
class MemberListLines
{
public:
    // Lines of flagged members start with this.
    static QString flaggedPrefix() { return QStringLiteral("True - "); }
    // One line: the prefix when flagged, the ID, a blank, the last name, a blank, the first name and
    // the year; NULL values give empty pieces.
    static QString line(const QVariant& id, const QVariant& lastName, const QVariant& firstName,
                        const QVariant& year, bool flagged);
};
