/*
 * The report source either shares the rows of an open query or, once open() has marked it, lets
 * the report read the closed query's statement in the background. EmbeddedReport prepares pages
 * stamped with the current time and shows them.
 */
#include "corvane/EmbeddedReport.h"

#include "core/Clock.h"
#include "core/Dialogs.h"
#include "database/Query.h"
#include "print/QueryReportRows.h"
#include "reports/PreparedReport.h"
#include "reports/ReportEngine.h"

bool QueryReportSource::isOpen() const
{
    // open() only sets the flag, so the source counts as open without the query being opened.
    return m_query.isOpen() || m_readByReport;
}

void QueryReportSource::open()
{
    m_readByReport = true;
}

std::shared_ptr<const ReportRows> QueryReportSource::snapshot(const QStringList& fields) const
{
    if (m_query.isOpen())
        return sharedQueryRows(m_query, fields);
    // The flag is cleared on each background read, so another one needs another open(). The flag
    // is mutable because snapshot is const.
    m_readByReport = false;
    return readQueryInBackground(m_query, fields);
}

int QueryReportSource::rowCount() const
{
    // A closed query reports no rows, so value gives a null QVariant for every row.
    return m_query.isOpen() ? m_query.recordCount() : 0;
}

QVariant QueryReportSource::value(int row, const QString& field) const
{
    const int column = m_query.fieldIndex(field);
    if (column < 0 || row < 0 || row >= rowCount())
        return QVariant();
    return m_query.value(row, column);
}

PreparedReport EmbeddedReport::prepare()
{
    return prepareReport(m_layout, m_source, currentDateTime());
}

void EmbeddedReport::ShowReport(Dialogs& dialogs)
{
    const PreparedReport report = prepare();
    dialogs.showReportPreview(report);
}
