#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Connection;
class QSqlQuery;

// Finding members by any part of their names, address, town, company, phone or e-mail address, without
// regard to case or accents, the middle of a word included.
//
// Each member's words (both orders of the names, the address, town, company, phone as written and as its
// digits alone, the e-mail address, one to a line) are compared with accented letters read as their
// plain ones (é as e, ß as ss, ø as o). A roll file keeps the words in `CorMasterWords`, with an FTS5
// trigram table over them (`CorMasterFind`, no positions: it is asked by LIKE), both kept current by
// triggers on CorMaster in plain SQL, so that any program writing the roll keeps them current; a server
// roll keeps them in a table of the same name, kept by a trigger, with a trigram index (pg_trgm) over them.
// Case is folded by LIKE on a file (A to Z) and by the roll's collation on a server (every letter).

struct FoundMember
{
    qint32 id = 0;
    bool flagged = false;
    QString lastName;
    QString firstName;
    QString address;
    QString town;
    QString company;
    QString phone;
    QString email;
};

struct FoundMembers
{
    // By name (as the roll's list orders names), then ID.
    QList<FoundMember> members;
    // More members match than were asked for.
    bool more = false;
};

// The text with accented letters read as plain ones, as the members' words are kept.
QString plainLetters(const QString& text);

// The members whose words hold the text (blanks at either end and runs of blanks inside count as
// one), at most `limit` of them. The text is only ever data to the engine. Empty text finds none.
FoundMembers findMembers(Connection& connection, const QString& text, int limit);

// Whether the roll answers a find from an index (a server that could not take pg_trgm searches every
// member).
bool findIsIndexed(Connection& connection);

// What the find box says of a roll that answers without an index: why each search takes longer, and
// what will make it quick.
QString unindexedFindNote(Connection& connection);

// The statements that give a roll file the find table with its triggers and fill it from the members
// it holds (run in one transaction: an older roll's words are dropped first).
QStringList memberFindStatements();

// For a roll file filled with many members at once, in the caller's transaction: the find triggers come
// off before the copy (they would read and index the words member by member), and the words of the whole
// roll are made after it in one pass, as the triggers would have made them, with the triggers put back.
void stopMemberFindTriggers(Connection& connection);
void fillMemberFindOfWholeRoll(Connection& connection);

// Those statements when the roll file lacks the find table or its triggers, or holds them as another
// version made them; otherwise none. None on a server roll.
QStringList missingMemberFind(Connection& connection);

// On a server roll, in the caller's transaction: adds the members' words with their trigger (filled from
// the members) and pg_trgm with the index over the words, when they are missing. A role that may not add
// the extension keeps the words without the index, one that may not add the words the roll as it was
// (savepoints take the attempts back); gives whether the index is there.
bool addServerMemberFind(QSqlQuery& query);

// The SQL that tells on a server whether the words and the find index over them are there (true or false),
// for the session's first look at the roll.
QString serverMemberFindPresent();

// The same, and whether the words' trigger is as addServerMemberFind makes it now (one made before
// rewrote the words at every save): false when a completion has something to add.
QString serverMemberFindCurrent();
