#pragma once

#include "import/ImportError.h"
#include "import/TableSource.h"

#include <deque>

// A table source held in memory: tables of typed columns and rows, in the order they were added.
class FakeSource : public TableSource
{
public:
    struct Table
    {
        QString name;
        QList<SourceColumn> columns;
        QList<QList<QVariant>> rows;
        qint64 counted = -1; // the row count the table claims; -1: its rows' number
    };

    Table& addTable(const QString& name, const QList<SourceColumn>& columns)
    {
        m_tables.push_back({name, columns, {}, -1});
        return m_tables.back();
    }

    QStringList tableNames() const override
    {
        QStringList names;
        for (const Table& table : m_tables)
            names.append(table.name);
        return names;
    }

    std::unique_ptr<SourceTable> openTable(const QString& name) override
    {
        for (const Table& table : m_tables) {
            if (table.name == name)
                return std::make_unique<Reader>(table);
        }
        throw ImportError(QStringLiteral("no table ") + name);
    }

private:
    class Reader : public SourceTable
    {
    public:
        explicit Reader(const Table& table) : m_table(table) {}
        QString name() const override { return m_table.name; }
        const QList<SourceColumn>& columns() const override { return m_table.columns; }
        qint64 rowCount() const override
        {
            return m_table.counted >= 0 ? m_table.counted : m_table.rows.size();
        }
        bool next(QList<QVariant>& values) override
        {
            if (m_next >= m_table.rows.size())
                return false;
            values = m_table.rows.at(m_next++);
            return true;
        }

    private:
        const Table& m_table;
        qsizetype m_next = 0;
    };

    std::deque<Table> m_tables; // references to a table stay good as more are added
};
