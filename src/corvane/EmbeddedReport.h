#pragma once

#include "reports/ReportDataSource.h"
#include "reports/ReportLayout.h"

class Dialogs;
class PreparedReport;
class Query;

// A data module's query offered to a report. An open query's rows are printed as they stand (shared,
// not copied). A closed query is not opened in the data module: the report reads its statement itself,
// on a connection and thread of its own, keeping only the fields it prints in compact form, and shows
// its first page once the first rows have arrived.
class QueryReportSource : public ReportDataSource
{
public:
    explicit QueryReportSource(Query& query) : m_query(query) {}

    bool isOpen() const override;
    // Marks the statement for reading by the report (see snapshot()).
    void open() override;
    int rowCount() const override;
    QVariant value(int row, const QString& field) const override;
    std::shared_ptr<const ReportRows> snapshot(const QStringList& fields) const override;

private:
    Query& m_query;
    mutable bool m_readByReport = false;
};

// One of the built-in lists: a fixed layout bound to one query of the data module.
class EmbeddedReport
{
public:
    EmbeddedReport(ReportLayout layout, Query& query) : m_layout(std::move(layout)), m_source(query) {}

    const ReportLayout& layout() const { return m_layout; }
    QueryReportSource& dataSource() { return m_source; }

    // Prepares the pages afresh from the data source as it stands.
    PreparedReport prepare();
    // Prepares the pages and shows them in the modal preview. Errors of the data source pass through,
    // and then no preview is shown.
    void ShowReport(Dialogs& dialogs);

private:
    ReportLayout m_layout;
    QueryReportSource m_source;
};
