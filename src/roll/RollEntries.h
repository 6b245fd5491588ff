#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// What the member editor saves, box by box.
struct MemberEntries
{
    QString lastName;
    QString firstName;
    QString address;
    QString town;
    QString state;
    QString zip;
    QString company;
    QString status;
    QDate dob;
    QDate joined;
    QDate joinCor;
    QString memberNumber;
    QString relation;
    qint32 checkNumber = 0;
    QString benLast;
    QString benFirst;
    QString benAddress;
    QString benTown;
    QString benState;
    QString benZip;
    QString phone;
    QString email;
    QString notes;
};

// The deletion record of a member: the editor's boxes as they stand when the member is deleted.
struct DeletionEntries
{
    QString firstName;
    QString lastName;
    QString address;
    QString town;
    QString state;
    QString zip;
    QDate joined;
    QString company;
    QDate joinCor;
    QString reason;
    QDateTime deleted;
};

// What the non-member window saves.
struct NonMemberEntries
{
    QString last;
    QString first;
    QString address;
    QString town;
    QString state;
    QString zip;
    QString company;
};
