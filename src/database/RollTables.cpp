/*
 * Lists the roll's six tables with their key columns, built once and shared by every caller.
 */
#include "database/RollTables.h"

const QList<RollTable>& rollTables()
{
    // A function-local static, so the list is made on first use and never again.
    static const QList<RollTable> tables = {
        {QStringLiteral("CorMaster"), QStringLiteral("ID")},
        {QStringLiteral("Deletions"), QStringLiteral("id")},
        {QStringLiteral("NonMembers"), QStringLiteral("ID")},
        {QStringLiteral("Documents"), QStringLiteral("DocumentID")},
        {QStringLiteral("noshow"), QStringLiteral("id")},
        {QStringLiteral("members"), QStringLiteral("membersID")},
    };
    return tables;
}
