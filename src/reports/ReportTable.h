#pragma once

#include "reports/ReportLayout.h"
#include "reports/ReportRows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A list as a table: one row per record, with the columns the list prints, for writing it as a
// spreadsheet from its rows rather than from its pages.
struct ReportTable
{
    struct Column
    {
        QString heading;
        int field = -1;             // the column among the rows' fields
        bool zeroWhenEmpty = false; // an empty value prints (and is written) as the number 0
    };

    QString name; // the layout's
    QList<Column> columns;
    std::shared_ptr<const ReportRows> rows;
};

// The columns of a list layout: the fields of its group header, then those of its row band, left to
// right, each headed by the column heading printed above it (or, where no heading stands over that
// one cell alone, by the field's name in words). `fields` are the rows' columns. Null for a layout
// of sheets of labels or cards, whose places are not columns.
std::shared_ptr<const ReportTable> reportTableOf(const ReportLayout& layout, const QStringList& fields,
                                                 std::shared_ptr<const ReportRows> rows);
