/*
 * Compares a roll file's indexes with the schema to build statements: CREATE INDEX for the list
 * and printed-list indexes it lacks, and DROP INDEX for the list indexes earlier versions made.
 * Both functions only read sqlite_master and return statements for the caller to run. For a server
 * connection both return an empty list.
 */
#include "database/ListIndexes.h"

#include "database/Connection.h"
#include "database/Query.h"
#include "database/Schema.h"

#include <QSet>
#include <algorithm>

namespace {

// The prefixes of the index names in the schema that the program adds to an older roll: the list's
// own, and the printed lists'.
const QLatin1String AddedIndexPrefixes[] = {QLatin1String("CREATE INDEX CorMasterList"),
                                            QLatin1String("CREATE INDEX CorMasterPrint")};

// The list's indexes of earlier versions, as those versions made them.
const QLatin1String RetiredIndexes[] = {
    QLatin1String("CREATE INDEX CorMasterListByName ON CorMaster (LastName, Firstname, ID, JoinCor, Cards)"),
    QLatin1String(
        "CREATE INDEX CorMasterListByCompany ON CorMaster (Company, ID, LastName, Firstname, JoinCor, "
        "Cards)"),
    QLatin1String(
        "CREATE INDEX CorMasterListByJoinCor ON CorMaster (JoinCor, ID, LastName, Firstname, Cards)"),
    QLatin1String(
        "CREATE INDEX CorMasterListByZip ON CorMaster (Zip, ID, LastName, Firstname, JoinCor, Cards)"),
    QLatin1String(
        "CREATE INDEX CorMasterListByCertificate ON CorMaster (Certificate, ID, LastName, Firstname, "
        "JoinCor, Cards)"),
};

} // namespace

QStringList missingListIndexes(Connection& connection)
{
    if (connection.isServer())
        return {};
    Query names(connection, QStringLiteral("select name from sqlite_master where type = 'index'"));
    names.open();
    QSet<QString> existing;
    for (names.first(); !names.eof(); names.next())
        existing.insert(names.fieldText(QStringLiteral("name")).toLower());
    QStringList missing;
    // Each line of the schema text is one statement, and only those that start with one of the
    // prefixes are looked at.
    for (const QString& line : schemaSql().split(QLatin1Char('\n'))) {
        if (std::none_of(std::begin(AddedIndexPrefixes), std::end(AddedIndexPrefixes),
                         [&](QLatin1String prefix) { return line.startsWith(prefix); }))
            continue;
        // The third word is the index name: "CREATE INDEX CorMasterListByName ON ..." gives
        // CorMasterListByName, which is then looked up lowercased.
        if (!existing.contains(line.section(QLatin1Char(' '), 2, 2).toLower()))
            missing.append(line.trimmed().chopped(1));
    }
    return missing;
}

QStringList retiredListIndexes(Connection& connection)
{
    if (connection.isServer())
        return {};
    Query indexes(connection, QStringLiteral("select sql from sqlite_master where type = 'index'"));
    indexes.open();
    QStringList drops;
    for (indexes.first(); !indexes.eof(); indexes.next()) {
        const QString sql = indexes.fieldText(QStringLiteral("sql"));
        // The whole stored statement must equal a retired one exactly, so an index whose text
        // differs in any character, even spacing, is kept.
        const auto* retired = std::find(std::begin(RetiredIndexes), std::end(RetiredIndexes), sql);
        if (retired != std::end(RetiredIndexes))
            drops.append(QStringLiteral("DROP INDEX ") + QString(*retired).section(QLatin1Char(' '), 2, 2));
    }
    return drops;
}
