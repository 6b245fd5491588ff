#pragma once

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
    enum Computed
    {
        Name = -2,
        FullName = -3,
        AddressBlock = -4,
        AddressLine = -5,
        Unknown = -1,
    };
    // The query's column of a field, or the computed text it names; looked up once per name.
    int columnOf(const QString& field) const;
    QString text(int row, int column) const;
    QString townLine(int row) const;

    const Query& m_query;
    int m_first;
    int m_last;
    int m_address;
    int m_town;
    int m_state;
    int m_zip;
    mutable QHash<QString, int> m_columns;
};
