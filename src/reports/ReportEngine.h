#pragma once

#include "reports/PreparedReport.h"
#include "reports/ReportDataSource.h"
#include "reports/ReportLayout.h"

#include <QDateTime>
#include <QLocale>

// Prepares the pages of a layout from its data source.
//
// A closed source is opened first (which runs its query); an open source is read as it stands, from
// its first row to its last, and left open. Every page starts with the page header and ends with the
// page footer at the bottom of the printable area; the master-data band prints once per row, and the
// report summary once after the last row. "[Date]" and "[Time]" show `startedAt` in the locale's
// formats on every page.
//
// Needs a QGuiApplication (text is measured with the cells' fonts). Throws CorvaneError for a cell
// expression the engine does not know; errors of the source's open() pass through.
PreparedReport prepareReport(const ReportLayout& layout, ReportDataSource& source, const QDateTime& startedAt,
                             const QLocale& locale = QLocale::system());

// The display text of a field value: numbers in plain decimal, dates in the locale's short date format
// followed by the time of day unless it is exactly midnight, bools as "True"/"False", null as empty.
QString fieldDisplayText(const QVariant& value, const QLocale& locale);

// The locale's time format as a report prints it: hours, minutes and seconds, without a time zone.
QString reportTimeFormat(const QLocale& locale);
