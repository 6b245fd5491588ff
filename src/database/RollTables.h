#pragma once

#include <QList>
#include <QString>

// A table of the roll and its key column, which the engine gives out.
struct RollTable
{
    QString name;
    QString key;
};

// The six tables of the roll, with their keys, in the schema's order.
const QList<RollTable>& rollTables();
