#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "reports/ReportRows.h"

#include <memory>

// The rows a report prints. Values arrive as QString, int/qlonglong, double, bool, QDateTime, or a
// null QVariant for an empty column.
class ReportDataSource
{
public:
    virtual ~ReportDataSource() = default;
    virtual bool isOpen() const = 0;
    // Runs the query text that stands in the source at this moment.
    virtual void open() = 0;
    virtual int rowCount() const = 0;
    // The field name is compared without regard to case; an unknown field gives a null value.
    virtual QVariant value(int row, const QString& field) const = 0;
    // The rows of an open source as a report keeps them, with the given fields as its columns. The
    // report reads them after this source has changed or gone, so they must not depend on it. This
    // copy of every row in compact form suits any source; a source that can share its rows does so.
    virtual std::shared_ptr<const ReportRows> snapshot(const QStringList& fields) const;
};

// Rows held in memory. A closed source holds no rows; open() makes its rows visible and counts the
// calls, so a caller can see whether a report ran the "query".
class MemoryDataSource : public ReportDataSource
{
public:
    MemoryDataSource() = default;
    explicit MemoryDataSource(QStringList columns, QList<QVariantList> rows = {})
        : m_columns(std::move(columns)), m_rows(std::move(rows))
    {}

    void setRows(QList<QVariantList> rows) { m_rows = std::move(rows); }
    void addRow(QVariantList row) { m_rows.append(std::move(row)); }
    void close() { m_open = false; }
    int openCount() const { return m_openCount; }
    const QStringList& columns() const { return m_columns; }

    bool isOpen() const override { return m_open; }
    void open() override
    {
        m_open = true;
        ++m_openCount;
    }
    int rowCount() const override { return m_open ? int(m_rows.size()) : 0; }
    QVariant value(int row, const QString& field) const override
    {
        if (!m_open || row < 0 || row >= m_rows.size())
            return {};
        const int column = columnIndex(field);
        const QVariantList& values = m_rows.at(row);
        return column >= 0 && column < values.size() ? values.at(column) : QVariant();
    }
    // Shares the rows as they are now; later changes of this source do not reach the report.
    std::shared_ptr<const ReportRows> snapshot(const QStringList& fields) const override;

private:
    int columnIndex(const QString& field) const
    {
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    QStringList m_columns;
    QList<QVariantList> m_rows;
    bool m_open = false;
    int m_openCount = 0;
};
