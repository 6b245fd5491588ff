#pragma once

#include <QString>

// The statements that make an empty database (the six tables and their indexes).
QString schemaSql();

// Creates a new database file from the schema. Raises DatabaseError when the file exists already
// or cannot be made; a failure leaves no file behind.
void createDatabaseFile(const QString& path);
