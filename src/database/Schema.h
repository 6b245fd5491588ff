#pragma once

#include <QString>
#include <QVariant>

// The statements that make an empty database (the six tables and their indexes).
QString schemaSql();

// Creates a new database file from the schema, with the members' find table (MemberFind.h). Raises
// DatabaseError when the file exists already or cannot be made; a failure leaves no file behind.
void createDatabaseFile(const QString& path);

// Orders two column values as the schema's text columns (COLLATE NOCASE) and the engine's ORDER BY
// order them: NULL first, then the UTF-8 bytes with ASCII letters folded, then the shorter text.
// Negative, zero or positive.
int compareNoCase(const QVariant& a, const QVariant& b);
