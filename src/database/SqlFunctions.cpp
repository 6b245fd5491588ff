/*
 * Registers two deterministic UTF-8 functions on a SQLite connection: Year takes the leading
 * digits of a stored date text and Left cuts a text to a count of characters; both give NULL for a
 * NULL argument.
 */
#include "database/SqlFunctions.h"

#include "core/Errors.h"

#include <QString>

#include <sqlite3.h>

namespace {

// Dates are stored as ISO text ("2024-03-03T00:00:00.000"); the year is the number before the first '-'.
void yearFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    sqlite3_value* arg = argv[0];
    if (sqlite3_value_type(arg) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arg));
    const int length = sqlite3_value_bytes(arg);
    int year = 0;
    int i = 0;
    // At most five digits are read; "2024-03-03" gives 2024, while "123456" stops at index 5 on
    // '6', which is not '-', so the result is NULL.
    for (; i < length && text[i] >= '0' && text[i] <= '9' && i < 5; ++i)
        year = year * 10 + (text[i] - '0');
    // No leading digit, or digits followed by anything but '-', means the value is not a stored
    // date.
    if (i == 0 || (i < length && text[i] != '-')) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, year);
}

// Counts characters, not bytes: text is UTF-8.
void leftFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const sqlite3_int64 count = sqlite3_value_int64(argv[1]);
    int end = 0;
    // Each step passes one lead byte and then its continuation bytes (10xxxxxx); for "é" (C3 A9)
    // and n=1, end goes to 2, and an n of zero or less gives an empty text.
    for (sqlite3_int64 chars = 0; end < bytes && chars < count; ++chars) {
        ++end;
        while (end < bytes && (text[end] & 0xC0) == 0x80)
            ++end;
    }
    sqlite3_result_text(context, reinterpret_cast<const char*>(text), end, SQLITE_TRANSIENT);
}

} // namespace

void registerSqlFunctions(sqlite3* db)
{
    if (!db)
        throw DatabaseError(QStringLiteral("The database connection has no engine handle."));
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Short-circuit: if Year fails, Left is not registered, and the error text is taken from the
    // handle.
    if (sqlite3_create_function_v2(db, "Year", 1, flags, nullptr, yearFunction, nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_function_v2(db, "Left", 2, flags, nullptr, leftFunction, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        throw DatabaseError(QStringLiteral("Cannot register the SQL functions: %1")
                                .arg(QString::fromUtf8(sqlite3_errmsg(db))));
}
