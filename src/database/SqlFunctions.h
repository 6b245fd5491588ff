#pragma once

struct sqlite3;

// Adds the Access functions the statements use to a SQLite connection:
// Year(date) gives the year of a stored date, Left(text, n) its first n characters.
void registerSqlFunctions(sqlite3* db);
