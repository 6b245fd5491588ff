#pragma once

#include "reports/Layouts.h"
#include "reports/ReportDataSource.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <stdexcept>

// Small fixtures shared by the report tests: the three layouts by name, sources with the columns the
// real queries deliver, and a fixed start time and locale.
namespace fixtures {

inline const QLocale UnitedStates(QLocale::English, QLocale::UnitedStates);
// Prints as "3/5/2024" and "2:07:09 PM" in the US locale.
inline const QDateTime Started(QDate(2024, 3, 5), QTime(14, 7, 9));

inline ReportLayout layoutNamed(const QString& name)
{
    if (name == u"duplicates")
        return frxDuplicatesLayout();
    if (name == u"nonmembers")
        return frxNonMembersLayout();
    if (name == u"deleted")
        return frxDeletedLayout();
    throw std::invalid_argument("no such layout");
}

// The object of the master-data band that shows the last name, to tell rows apart.
inline QString lastNameObject(const QString& layout)
{
    if (layout == u"duplicates")
        return QStringLiteral("frxDBDataset1lastname");
    if (layout == u"nonmembers")
        return QStringLiteral("frxDBDataset1Last");
    return QStringLiteral("frxDBDataset1Lastname");
}

inline QString lastNameOfRow(int row)
{
    return QStringLiteral("Last%1").arg(row, 5, 10, QLatin1Char('0'));
}

// Column names in the case the database may deliver them, which differs from the layouts' spelling
// in places (fields are matched without regard to case).
inline QStringList columnsFor(const QString& layout)
{
    if (layout == u"duplicates")
        return {"firstname", "lastname", "certificate"};
    if (layout == u"nonmembers")
        return {"ID", "last", "first", "address", "town", "state", "zip", "company"};
    return {"id",      "firstname", "LastName", "lastaddress", "LastTown", "laststate",
            "lastzip", "datejoin",  "lastcomp", "joincor",     "reason",   "DateDeleted"};
}

// A row whose last name is lastNameOfRow(row); other columns hold plausible values.
inline QVariantList rowFor(const QString& layout, int row)
{
    const QString last = lastNameOfRow(row);
    if (layout == u"duplicates")
        return {QStringLiteral("First%1").arg(row), last, 1000 + row};
    if (layout == u"nonmembers")
        return {row + 1,
                last,
                QStringLiteral("First%1").arg(row),
                QStringLiteral("%1 Elm St").arg(row),
                "Orwell",
                "PA",
                "16848",
                "Station 7"};
    return {row + 1,      QStringLiteral("First%1").arg(row),
            last,         "1 Oak Ln",
            "Orwell",     "PA",
            "16848",      QDateTime(QDate(1990, 1, 1), QTime(0, 0)),
            "Station 7",  QDateTime(QDate(1990, 1, 1), QTime(0, 0)),
            "Moved away", QDateTime(QDate(2023, 11, 20), QTime(0, 0))};
}

// A closed source of `rows` generated rows for the layout.
inline MemoryDataSource sourceFor(const QString& layout, int rows)
{
    MemoryDataSource source(columnsFor(layout));
    for (int row = 0; row < rows; ++row)
        source.addRow(rowFor(layout, row));
    return source;
}

} // namespace fixtures
