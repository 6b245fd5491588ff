#include "corvane/EmbeddedReport.h"

#include "core/Clock.h"
#include "core/Dialogs.h"
#include "database/Query.h"
#include "reports/PreparedReport.h"
#include "reports/ReportEngine.h"

bool QueryReportSource::isOpen() const
{
    return m_query.isOpen();
}

void QueryReportSource::open()
{
    m_query.open();
}

int QueryReportSource::rowCount() const
{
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
