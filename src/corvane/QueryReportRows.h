#pragma once

#include "reports/ReportRows.h"

#include <memory>

class Query;

// The rows of an open query as a report keeps them: its values shared, so the query may change or
// close afterwards without changing the report.
std::shared_ptr<const ReportRows> sharedQueryRows(const Query& query, const QStringList& fields);

// The rows of a closed query's statement (with its bound values), read on a thread of its own over a
// connection of its own to the same file, in one read transaction, into compact rows that a report
// reads as they arrive. Returns once the number of rows is known; an error of the statement is thrown
// here. The reading stops when the rows are let go.
std::shared_ptr<const ReportRows> readQueryInBackground(const Query& query, const QStringList& fields);
