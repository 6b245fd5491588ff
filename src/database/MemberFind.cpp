#include "database/MemberFind.h"

#include "database/Connection.h"
#include "database/Query.h"
#include "database/Schema.h"

#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace {

// Each accented letter and the plain letter it is read as, case kept (LIKE and the server's lower() fold
// the case). Latin-1 and the Latin Extended-A and -B letters that decompose to a base
// letter and a mark, and the letters without a decomposition that a person writes plainly (ø, ł, đ).
const char16_t AccentedLetters[] = u"ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåçèéêëìíî"
                                   u"ïñòóôõöùúûüýÿĀāĂăĄąĆćĈĉĊċČčĎďĒēĔĕĖėĘęĚěĜ"
                                   u"ĝĞğĠġĢģĤĥĨĩĪīĬĭĮįİĴĵĶķĹĺĻļĽľŃńŅņŇňŌōŎŏŐő"
                                   u"ŔŕŖŗŘřŚśŜŝŞşŠšŢţŤťŨũŪūŬŭŮůŰűŲųŴŵŶŷŸŹźŻżŽ"
                                   u"žƠơƯưǍǎǏǐǑǒǓǔǕǖǗǘǙǚǛǜǞǟǠǡǦǧǨǩǪǫǬǭǰǴǵǸǹǺǻ"
                                   u"ȀȁȂȃȄȅȆȇȈȉȊȋȌȍȎȏȐȑȒȓȔȕȖȗȘșȚțȞȟȦȧȨȩȪȫȬȭȮȯ"
                                   u"ȰȱȲȳøØłŁđĐðÐħĦıŀĿĸſŋŊ";
const char16_t PlainLetters[] = u"AAAAAACEEEEIIIINOOOOOUUUUYaaaaaaceeeeiii"
                                u"inooooouuuuyyAaAaAaCcCcCcCcDdEeEeEeEeEeG"
                                u"gGgGgGgHhIiIiIiIiIJjKkLlLlLlNnNnNnOoOoOo"
                                u"RrRrRrSsSsSsSsTtTtUuUuUuUuUuUuWwYyYZzZzZ"
                                u"zOoUuAaIiOoUuUuUuUuUuAaAaGgKkOoOojGgNnAa"
                                u"AaAaEeEeIiIiOoOoRrRrUuUuSsTtHhAaEeOoOoOo"
                                u"OoYyoOlLdDdDhHilLksnN";
static_assert(std::size(AccentedLetters) == std::size(PlainLetters));

// Letters read as two.
const std::pair<char16_t, const char16_t*> SpelledOut[] = {
    {u'ß', u"ss"}, {u'æ', u"ae"}, {u'Æ', u"AE"}, {u'œ', u"oe"}, {u'Œ', u"OE"}, {u'þ', u"th"}, {u'Þ', u"TH"}};

// What a phone number's digits are written with.
const char PhoneMarks[] = "()-. /+";

// The fewest characters a trigram index finds by; a shorter text is looked for member by member.
constexpr int TrigramLength = 3;

// The words of a member before the accents are read plainly: `column` gives a column's text in the
// engine's words, `newline` the engine's line break.
QString wordsOf(const std::function<QString(const char*)>& column, const QString& newline)
{
    QString phoneDigits = column("Phone");
    for (const char* mark = PhoneMarks; *mark; ++mark)
        phoneDigits = QStringLiteral("replace(%1, '%2', '')").arg(phoneDigits, QString(QLatin1Char(*mark)));
    const QString gap = QStringLiteral(" || ' ' || ");
    const QString line = QStringLiteral(" || %1 || ").arg(newline);
    return column("Firstname") + gap + column("LastName") + line + column("LastName") + gap +
           column("Firstname") + line + column("Address") + line + column("Town") + line + column("Company") +
           line + column("Phone") + line + phoneDigits + line + column("EmailAddress");
}

// `row` names the member: "new." in a trigger, "c." or nothing in a statement over CorMaster.
QString sqliteWords(const QString& row)
{
    return wordsOf(
        [&row](const char* name) {
            return QStringLiteral("coalesce(%1%2, '')").arg(row, QLatin1String(name));
        },
        QStringLiteral("char(10)"));
}

// SQLite has no translate(), and its parser takes a few dozen nested calls at most: the accented
// letters are replaced a share at a time, each share by a statement of its own over the words kept in
// CorMasterWords. Only words that hold a letter beyond ASCII are rewritten (most members have none).
constexpr int LettersPerStatement = 20;

QStringList plainLetterStatements(const QString& where)
{
    QStringList pairs;
    for (size_t i = 0; i + 1 < std::size(AccentedLetters); ++i)
        pairs.append(QString(QChar(AccentedLetters[i])) + QChar(PlainLetters[i]));
    for (const auto& [letter, spelled] : SpelledOut)
        pairs.append(QString(QChar(letter)) + QString::fromUtf16(spelled));
    QStringList statements;
    for (qsizetype start = 0; start < pairs.size(); start += LettersPerStatement) {
        QString plain = QStringLiteral("Words");
        for (const QString& pair : pairs.mid(start, LettersPerStatement))
            plain = QStringLiteral("replace(%1, '%2', '%3')").arg(plain, pair.left(1), pair.mid(1));
        statements.append(QStringLiteral("UPDATE CorMasterWords SET Words = %1 WHERE %2length(CAST(Words AS "
                                         "BLOB)) <> length(Words)")
                              .arg(plain, where));
    }
    return statements;
}

// A member's words into CorMasterWords and the trigram table, for the body of a trigger.
QString wordsOfNewMember()
{
    return (QStringList{QStringLiteral("INSERT INTO CorMasterWords (ID, Words) VALUES (new.ID, %1)")
                            .arg(sqliteWords(QStringLiteral("new.")))} +
            plainLetterStatements(QStringLiteral("ID = new.ID AND ")) +
            QStringList{QStringLiteral("INSERT INTO CorMasterFind (rowid, Words) SELECT ID, Words FROM "
                                       "CorMasterWords WHERE ID = new.ID")})
        .join(QStringLiteral("; "));
}

// The trigram table keeps no words of its own (they are CorMasterWords'), so it is told the words it
// drops.
const QString WordsOfOldMemberDropped =
    QStringLiteral("INSERT INTO CorMasterFind (CorMasterFind, rowid, Words) SELECT 'delete', ID, Words FROM "
                   "CorMasterWords WHERE ID = old.ID; DELETE FROM CorMasterWords WHERE ID = old.ID");

// The server: lower case under the roll's collation (which folds every letter), then compared byte by
// byte (the roll's collation, which ignores case, cannot look for a part of a text), the accented
// letters read as plain ones.
QString serverLowerCase(const QString& text)
{
    return QStringLiteral("lower(%1) COLLATE \"C\"").arg(text);
}

QString serverPlain(const QString& lowerCase)
{
    QString plain;
    for (size_t i = 0; i + 1 < std::size(PlainLetters); ++i)
        plain.append(QChar(PlainLetters[i]).toLower());
    QString folded = QStringLiteral("translate(%1, '%2', '%3')")
                         .arg(lowerCase, QString::fromUtf16(AccentedLetters), plain);
    for (const auto& [letter, spelled] : SpelledOut)
        folded = QStringLiteral("replace(%1, '%2', '%3')")
                     .arg(folded, QString(QChar(letter)), QString::fromUtf16(spelled).toLower());
    return folded;
}

const QString& serverWords()
{
    static const QString words = serverPlain(wordsOf(
        [](const char* name) {
            return serverLowerCase(QStringLiteral("coalesce(%1, '')").arg(QLatin1String(name)));
        },
        QStringLiteral("chr(10)")));
    return words;
}

// The server keeps each member's folded words in CorMasterWords (compared byte by byte), kept by a
// trigger's function that runs as the roll's owner, so that a desk that may change members need not be
// given the words' table, and reads the words from CorMaster by the member's key, its columns with their
// own collation. The statements name the roll's schema, as the function runs with none on its path.
QString serverWordsFunction()
{
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION cormaster_words_kept() RETURNS trigger LANGUAGE plpgsql "
               "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$ BEGIN "
               "IF TG_OP = 'TRUNCATE' THEN EXECUTE format('TRUNCATE %I.cormasterwords', TG_TABLE_SCHEMA); "
               "RETURN NULL; END IF; "
               "IF TG_OP <> 'INSERT' THEN EXECUTE format('DELETE FROM %I.cormasterwords WHERE ID = $1', "
               "TG_TABLE_SCHEMA) USING old.ID; END IF; "
               "IF TG_OP <> 'DELETE' THEN EXECUTE format($w$INSERT INTO %1$I.cormasterwords (ID, Words) "
               "SELECT ID, ") +
           serverWords() +
           QStringLiteral(" FROM %1$I.cormaster WHERE ID = $1 $w$, TG_TABLE_SCHEMA) USING new.ID; END IF; "
                          "RETURN NULL; END $f$");
}

// The columns the words are made of.
const char* const WordColumns[] = {"ID",   "Firstname", "LastName", "Address",
                                   "Town", "Company",   "Phone",    "EmailAddress"};

// A change of other columns (the flags of a whole roll) leaves the words alone, and so does a save that
// writes the words' columns as they were (most saves change a date or a number): rewriting the same
// words would write each of their trigrams into the index again, many times the save's own work, on
// index pages that every desk's save shares. Compared byte by byte, as the words are made.
const QString& serverWordsUpdateTrigger()
{
    static const QString statement = [] {
        QStringList columns;
        QStringList before;
        QStringList after;
        for (const char* name : WordColumns) {
            const QString column = QLatin1String(name);
            const QString bytes =
                column == QLatin1String("ID") ? QString() : QStringLiteral(" COLLATE \"C\"");
            columns.append(column);
            before.append(QStringLiteral("old.") + column + bytes);
            after.append(QStringLiteral("new.") + column + bytes);
        }
        return QStringLiteral(
                   "CREATE OR REPLACE TRIGGER CorMasterWordsUpdate AFTER UPDATE OF %1 ON CorMaster FOR "
                   "EACH ROW WHEN ((%2) IS DISTINCT FROM (%3)) EXECUTE FUNCTION cormaster_words_kept()")
            .arg(columns.join(QStringLiteral(", ")), before.join(QStringLiteral(", ")),
                 after.join(QStringLiteral(", ")));
    }();
    return statement;
}

// Made again from the members whenever they are made, so that a roll made before them ends with words
// for every member (its index of the same name, over CorMaster's own columns, is dropped first).
const QStringList& serverWordsStatements()
{
    static const QStringList statements = {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS CorMasterWords (ID integer PRIMARY KEY, Words text COLLATE "
            "\"C\" NOT NULL)"),
        QStringLiteral("GRANT SELECT ON CorMasterWords TO PUBLIC"),
        serverWordsFunction(),
        QStringLiteral(
            "CREATE OR REPLACE TRIGGER CorMasterWordsInsert AFTER INSERT ON CorMaster FOR EACH ROW EXECUTE "
            "FUNCTION cormaster_words_kept()"),
        serverWordsUpdateTrigger(),
        QStringLiteral(
            "CREATE OR REPLACE TRIGGER CorMasterWordsDelete AFTER DELETE ON CorMaster FOR EACH ROW EXECUTE "
            "FUNCTION cormaster_words_kept()"),
        QStringLiteral(
            "CREATE OR REPLACE TRIGGER CorMasterWordsTruncate AFTER TRUNCATE ON CorMaster FOR EACH STATEMENT "
            "EXECUTE FUNCTION cormaster_words_kept()"),
        QStringLiteral("TRUNCATE CorMasterWords"),
        QStringLiteral("INSERT INTO CorMasterWords (ID, Words) SELECT ID, %1 FROM CorMaster")
            .arg(serverWords()),
        QStringLiteral("ANALYZE CorMasterWords"),
    };
    return statements;
}

const QString ServerIndexStatement =
    QStringLiteral("CREATE INDEX IF NOT EXISTS CorMasterFindWords ON CorMasterWords USING gin (Words "
                   "gin_trgm_ops) WITH (fastupdate = off)");

// Whether the words are kept, and whether the trigram index is over them (a roll made before kept an
// index of that name over CorMaster's columns).
const QString ServerWordsPresent = QStringLiteral(
    "to_regclass('cormasterwords') is not null and exists (select 1 from pg_trigger where tgname = "
    "'cormasterwordsupdate' and tgrelid = to_regclass('cormaster'))");
// Whether the words' update trigger leaves a save that keeps the words alone (a roll made before
// rewrote them at every save).
const QString ServerWordsTriggerPresent =
    QStringLiteral("exists (select 1 from pg_trigger where tgname = 'cormasterwordsupdate' and tgrelid = "
                   "to_regclass('cormaster') and tgqual is not null)");
const QString ServerIndexPresent = QStringLiteral(
    "coalesce((select indrelid = to_regclass('cormasterwords') from pg_index where indexrelid = "
    "to_regclass('cormasterfindwords')), false)");

bool hasServerWords(QSqlQuery& query)
{
    return query.exec(QStringLiteral("select ") + ServerWordsPresent) && query.next() &&
           query.value(0).toBool();
}

bool inSavepoint(QSqlQuery& query, const QStringList& statements)
{
    if (!query.exec(QStringLiteral("SAVEPOINT member_find")))
        return false;
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT member_find"));
            return false;
        }
    }
    return query.exec(QStringLiteral("RELEASE SAVEPOINT member_find"));
}

const QString FoundColumns = QStringLiteral("c.ID, c.Cards, c.LastName, c.Firstname, c.Address, c.Town, "
                                            "c.Company, c.Phone, c.EmailAddress");

// The trigram table answers a LIKE without ESCAPE from its index (every member, read in turn, for a text
// under three letters). The text's own % and _ are single-letter wildcards there, so that it finds at
// least the members wanted; the pattern with them escaped then keeps exactly those.
const QString& findByTrigrams()
{
    static const QString statement =
        QStringLiteral(
            "select %1 from CorMasterFind f cross join CorMaster c on c.ID = f.rowid where f.Words "
            "like :Param1 and f.Words like :Param3 escape '\\' limit :Param2")
            .arg(FoundColumns);
    return statement;
}

QString trigramPattern(const QString& text)
{
    QString pattern = text;
    pattern.replace(u'%', u'_');
    return QLatin1Char('%') + pattern + QLatin1Char('%');
}

// On the server the index answers a text of three characters or more; a shorter one, which the index
// would answer by reading all of itself, is looked for member by member (the words joined with
// nothing, an expression the index does not hold). A roll whose words are not kept (its role could not
// add them) has them folded member by member.
QString serverFind(bool keptWords, bool indexed)
{
    // The text folded as the roll's own columns are.
    const QString folded =
        serverPlain(serverLowerCase(QStringLiteral("CAST(:Param1 AS text) COLLATE corvane_nocase")));
    const QString unindexed = indexed ? QString() : QStringLiteral(" || ''");
    if (keptWords)
        return QStringLiteral(
                   "select %1 from CorMasterWords w join CorMaster c on c.ID = w.ID where w.Words%2 "
                   "like %3 escape '\\' limit :Param2")
            .arg(FoundColumns, unindexed, folded);
    return QStringLiteral("select %1 from CorMaster c where (%2)%3 like %4 escape '\\' limit :Param2")
        .arg(FoundColumns, serverWords(), unindexed, folded);
}

bool serverKeepsWords(Connection& connection)
{
    Query present(connection, QStringLiteral("select ") + ServerWordsPresent);
    present.open();
    return present.value(0, 0).toBool();
}

// A roll file not prepared yet (its preparation stopped or refused) is searched member by member, its
// words as written: the text as typed, or with plain letters.
const QString& findInRows()
{
    static const QString statement =
        QStringLiteral("select %1 from CorMaster c where (%2) like :Param1 escape "
                       "'\\' or (%2) like :Param3 escape '\\' limit :Param2")
            .arg(FoundColumns, sqliteWords(QStringLiteral("c.")));
    return statement;
}

bool hasFindTables(Connection& connection)
{
    Query tables(connection,
                 QStringLiteral("select count(*) from sqlite_master where name in (:Param1, :Param2)"));
    tables.bindText(QStringLiteral("Param1"), QStringLiteral("CorMasterFind"));
    tables.bindText(QStringLiteral("Param2"), QStringLiteral("CorMasterWords"));
    tables.open();
    return tables.value(0, 0).toInt() == 2;
}

QString likePattern(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

const char* const FindSchemaNames[] = {"CorMasterWords", "CorMasterFind", "CorMasterFindInsert",
                                       "CorMasterFindUpdate", "CorMasterFindDelete"};
const char* const FindTriggerNames[] = {"CorMasterFindInsert", "CorMasterFindUpdate", "CorMasterFindDelete"};

QStringList findTriggersDropped()
{
    QStringList statements;
    for (const char* trigger : FindTriggerNames)
        statements.append(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
    return statements;
}

void executeAll(Connection& connection, const QStringList& statements)
{
    Query query(connection);
    for (const QString& statement : statements) {
        query.setSql(statement);
        query.execute();
    }
}

// As the engine keeps them in sqlite_master (by name): the members' words with plain letters, the
// trigram table over them, and the triggers that keep both current.
const QStringList& findSchema()
{
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE CorMasterWords (ID INTEGER PRIMARY KEY, Words TEXT)"),
        QStringLiteral("CREATE VIRTUAL TABLE CorMasterFind USING fts5(Words, content = 'CorMasterWords', "
                       "content_rowid = 'ID', tokenize = 'trigram', detail = 'none')"),
        QStringLiteral("CREATE TRIGGER CorMasterFindInsert AFTER INSERT ON CorMaster BEGIN %1; END")
            .arg(wordsOfNewMember()),
        // A change of other columns (the flags of a whole roll) leaves the words alone.
        QStringLiteral("CREATE TRIGGER CorMasterFindUpdate AFTER UPDATE OF ID, Firstname, LastName, Address, "
                       "Town, Company, Phone, EmailAddress ON CorMaster BEGIN %1; %2; END")
            .arg(WordsOfOldMemberDropped, wordsOfNewMember()),
        QStringLiteral("CREATE TRIGGER CorMasterFindDelete AFTER DELETE ON CorMaster BEGIN %1; END")
            .arg(WordsOfOldMemberDropped),
    };
    return statements;
}

} // namespace

QString plainLetters(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    const std::u16string_view accented(AccentedLetters, std::size(AccentedLetters) - 1);
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            plain.append(c);
            continue;
        }
        if (const size_t at = accented.find(c.unicode()); at != std::u16string_view::npos) {
            plain.append(QChar(PlainLetters[at]));
            continue;
        }
        const auto* spelled = std::find_if(std::begin(SpelledOut), std::end(SpelledOut),
                                           [c](const auto& pair) { return pair.first == c.unicode(); });
        if (spelled != std::end(SpelledOut))
            plain.append(QString::fromUtf16(spelled->second));
        else
            plain.append(c);
    }
    return plain;
}

FoundMembers findMembers(Connection& connection, const QString& text, int limit)
{
    FoundMembers found;
    const QString wanted = text.simplified();
    if (wanted.isEmpty() || limit <= 0)
        return found;
    const bool shortText = plainLetters(wanted).toUcs4().size() < TrigramLength;
    Query query(connection);
    if (connection.isServer()) {
        query.setSql(serverFind(serverKeepsWords(connection), !shortText));
        query.bindText(QStringLiteral("Param1"), likePattern(wanted));
    } else if (!hasFindTables(connection)) {
        query.setSql(findInRows());
        query.bindText(QStringLiteral("Param1"), likePattern(wanted));
        query.bindText(QStringLiteral("Param3"), likePattern(plainLetters(wanted)));
    } else {
        query.setSql(findByTrigrams());
        query.bindText(QStringLiteral("Param1"), trigramPattern(plainLetters(wanted)));
        query.bindText(QStringLiteral("Param3"), likePattern(plainLetters(wanted)));
    }
    query.bindInteger(QStringLiteral("Param2"), limit + 1);
    query.forEachRow([&found, limit](const QVariantList& row) {
        if (found.members.size() == limit) {
            found.more = true;
            return false;
        }
        FoundMember member;
        member.id = row.at(0).toInt();
        member.flagged = row.at(1).toBool();
        member.lastName = row.at(2).toString();
        member.firstName = row.at(3).toString();
        member.address = row.at(4).toString();
        member.town = row.at(5).toString();
        member.company = row.at(6).toString();
        member.phone = row.at(7).toString();
        member.email = row.at(8).toString();
        found.members.append(member);
        return true;
    });
    // As the roll's list orders them by name.
    std::sort(found.members.begin(), found.members.end(), [](const FoundMember& a, const FoundMember& b) {
        if (const int last = compareNoCase(a.lastName, b.lastName); last != 0)
            return last < 0;
        const int first = compareNoCase(a.firstName, b.firstName);
        return first != 0 ? first < 0 : a.id < b.id;
    });
    return found;
}

bool findIsIndexed(Connection& connection)
{
    if (!connection.isServer())
        return missingMemberFind(connection).isEmpty();
    Query present(connection, QStringLiteral("select ") + serverMemberFindPresent());
    present.open();
    return present.value(0, 0).toBool();
}

QString unindexedFindNote(Connection& connection)
{
    return connection.isServer()
               ? QStringLiteral("This roll has no index for finding members, so each search reads every "
                                "member and takes longer: the server's administrator can add the "
                                "extension pg_trgm to the roll's database, and Corvane then adds the "
                                "index at its next start.")
               : QStringLiteral("This roll has not been prepared for finding members yet, so each "
                                "search reads every member and takes longer; Corvane prepares it at its "
                                "next start.");
}

QStringList memberFindStatements()
{
    QStringList statements = findTriggersDropped();
    statements.append(QStringLiteral("DROP TABLE IF EXISTS CorMasterFind"));
    statements.append(QStringLiteral("DROP TABLE IF EXISTS CorMasterWords"));
    statements += findSchema();
    statements.append(QStringLiteral("INSERT INTO CorMasterWords (ID, Words) SELECT ID, %1 FROM CorMaster")
                          .arg(sqliteWords(QString())));
    statements += plainLetterStatements(QString());
    // Read by CorMaster's rows, so that the work can be estimated before the words are there.
    statements.append(QStringLiteral("INSERT INTO CorMasterFind (rowid, Words) SELECT w.ID, w.Words FROM "
                                     "CorMaster c JOIN CorMasterWords w ON w.ID = c.ID"));
    return statements;
}

void stopMemberFindTriggers(Connection& connection)
{
    executeAll(connection, findTriggersDropped());
}

void fillMemberFindOfWholeRoll(Connection& connection)
{
    executeAll(connection, memberFindStatements());
}

QStringList missingMemberFind(Connection& connection)
{
    if (connection.isServer())
        return {};
    Query made(connection, QStringLiteral("select sql from sqlite_master where name in (:Param1, :Param2, "
                                          ":Param3, :Param4, :Param5)"));
    for (int i = 0; i < 5; ++i)
        made.bindText(QStringLiteral("Param%1").arg(i + 1), QLatin1String(FindSchemaNames[i]));
    made.open();
    QStringList present;
    for (made.first(); !made.eof(); made.next())
        present.append(made.fieldText(QStringLiteral("sql")));
    QStringList wanted = findSchema();
    std::sort(present.begin(), present.end());
    std::sort(wanted.begin(), wanted.end());
    return present == wanted ? QStringList() : memberFindStatements();
}

bool addServerMemberFind(QSqlQuery& query)
{
    // The words are made once: a role that may not add pg_trgm still finds by them, read in turn.
    if (!hasServerWords(query)) {
        QStringList statements = serverWordsStatements();
        if (query.exec(QStringLiteral("select to_regclass('cormasterfindwords') is not null")) &&
            query.next() && query.value(0).toBool())
            statements.prepend(QStringLiteral("DROP INDEX CorMasterFindWords"));
        if (!inSavepoint(query, statements))
            return false;
    } else {
        // A roll made before may keep a trigger that rewrites the words at every save.
        inSavepoint(query, {serverWordsUpdateTrigger()});
    }
    return inSavepoint(query,
                       {QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"), ServerIndexStatement});
}

QString serverMemberFindPresent()
{
    return QStringLiteral("(%1 and %2)").arg(ServerWordsPresent, ServerIndexPresent);
}

QString serverMemberFindCurrent()
{
    return QStringLiteral("(%1 and %2)").arg(serverMemberFindPresent(), ServerWordsTriggerPresent);
}
