#pragma once

#include "import/TableSource.h"

#include <QFile>
#include <QString>
#include <memory>

// The rows the new roll refused, as a CSV file (UTF-8) beside it: for each table a heading line
// "Table,Reason,<its columns>", then one line per refused row with the reason and every value as
// read. It is written at stagedPath and moved beside the roll only by commit(), so an import that does
// not finish leaves none. A cell that a spreadsheet would take for a formula (one starting with =, +,
// -, @, a tab or a carriage return) gets a leading ' so that it is shown, never run.
class RefusedRows
{
public:
    // The file will be "<roll name>-refused.csv" (numbered when that name is taken).
    RefusedRows(const QString& rollPath, const QString& stagedPath);
    ~RefusedRows();

    void add(const QString& table, const QList<SourceColumn>& columns, const QList<QVariant>& values,
             const QString& reason);
    int count() const { return m_count; }
    const QString& path() const { return m_path; }
    // Puts the file beside the roll when any row was refused; raises ImportError when it cannot.
    void commit();

private:
    QString m_rollPath;
    QString m_path;
    QString m_stagedPath;
    std::unique_ptr<QFile> m_file;
    QString m_lastTable;
    int m_count = 0;
};

// A value as the refused-rows file and the summary show it: dates as ISO text, yes/no as Yes and No.
QString valueText(const QVariant& value);

// One CSV field: quoted when it holds a comma, a quote or a line break; a formula neutralised.
QByteArray csvField(const QString& text);
