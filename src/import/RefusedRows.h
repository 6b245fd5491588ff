#pragma once

#include "import/TableSource.h"

#include <QSaveFile>
#include <QString>
#include <memory>

// The rows the new roll refused, as a CSV file (UTF-8) beside it: for each table a heading line
// "Table,Reason,<its columns>", then one line per refused row with the reason and every value as
// read. The file appears only when commit() is called, so an import that does not finish leaves none.
class RefusedRows
{
public:
    // The file will be "<roll name>-refused.csv" (numbered when that name is taken).
    explicit RefusedRows(const QString& rollPath);
    ~RefusedRows();

    void add(const QString& table, const QList<SourceColumn>& columns, const QList<QVariant>& values,
             const QString& reason);
    int count() const { return m_count; }
    const QString& path() const { return m_path; }
    // Writes the file when any row was refused; raises ImportError when it cannot.
    void commit();

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QString m_lastTable;
    int m_count = 0;
};

// A value as the refused-rows file and the summary show it: dates as ISO text, yes/no as Yes and No.
QString valueText(const QVariant& value);
