#pragma once

#include "print/QueryReportRows.h"
#include "reports/ReportDataSource.h"

#include <QHash>

class Query;

// The rows of an open query offered to a report, with the texts the printed outputs build from a
// member's columns:
// - "Name": last name, a comma and the first name; "FullName": first name and last name;
// - "AddressBlock": the full name, the address and the town, state and ZIP, one line each, empty
//   lines left out; "AddressLine": the same on one line after the name.
// A date of day zero (30 December 1899) reads as empty, as the date boxes show it.
class MemberSource : public ReportDataSource
{
public:
    explicit MemberSource(const Query& query);

    bool isOpen() const override { return true; }
    void open() override {}
    int rowCount() const override;
    QVariant value(int row, const QString& field) const override;

private:
    // The query's column of a field, or the computed text it names; looked up once per name.
    int columnOf(const QString& field) const;
    QString text(int row, int column) const;

    const Query& m_query;
    int m_first;
    int m_last;
    int m_address;
    int m_town;
    int m_state;
    int m_zip;
    mutable QHash<QString, int> m_columns;
};

// The same fields of each row of a member statement read elsewhere (see readInBackground).
RowConverter memberRowConverter(const QStringList& statementFields, const QStringList& fields);
