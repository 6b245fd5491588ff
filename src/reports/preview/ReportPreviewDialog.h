#pragma once

#include "reports/PreparedReport.h"
#include "reports/ReportPainter.h"

#include <QDialog>

#include <memory>
#include <utility>

class Dialogs;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class PrintSystem;
class ReportPageView;

// The modal preview of a prepared report: paging, zoom, find, print, page setup, and export to PDF
// or (a list) to a spreadsheet.
// Pages are painted as they come into view, so a report of thousands of pages opens at once. A report
// whose reading fails is not shown in part: the failure is told in a box and the preview closes.
class ReportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // `dialogs` asks for the export's file and tells failures in boxes; without it the file dialog is
    // Qt's own and failures show in the status line only.
    explicit ReportPreviewDialog(const PreparedReport& report, QWidget* parent = nullptr,
                                 Dialogs* dialogs = nullptr);
    ~ReportPreviewDialog() override;

    // Every page; waits for the report's last rows.
    int pageCount() const { return m_report.pageCount(); }
    // Counted from 0.
    int currentPage() const;
    void goToPage(int page);
    qreal zoom() const;
    void setZoom(qreal zoom);

    // Looks for the next text item containing `text` after the last one found, going round from the
    // last page to the first, and shows its page. Returns whether one was found.
    bool findNext(const QString& text);
    // Paints the pages chosen on the printer (every page unless it asks for a range or the current
    // page), on the report's paper unless the user has chosen paper in page setup. Any thread may
    // paint (the range is taken here); `progress` follows the pages and may stop the printing.
    bool printTo(QPrinter& printer, const PageProgress& progress = {}) const;
    // Prints on the printer chosen in the print dialog, on a thread of its own behind a progress window
    // with Cancel. A system queue is asked first whether it accepts jobs and, once the job is handed
    // over, whether it took it: a refusal is told in a box. Returns whether the pages were printed.
    bool printChosen(QPrinter& target);
    // The print system asked about queues and jobs (the system's CUPS unless a test gives another).
    void setPrintSystem(PrintSystem& system) { m_printSystem = &system; }
    // Writes the PDF on a thread of its own while a progress window with Cancel keeps this window
    // responsive; shows the outcome in the status line, and a failure in a box.
    OutputResult exportPdfTo(const QString& path);
    // The same for a list written as a spreadsheet (.csv or .xlsx); a failure shows its reason there.
    OutputResult exportSpreadsheetTo(const QString& path);
    // Either, by the file's extension.
    OutputResult exportTo(const QString& path);

private:
    std::pair<int, int> pagesToPrint(const QPrinter& printer) const;
    static bool printPages(QPrinter& printer, const PreparedReport& report, int first, int last,
                           bool paperChosen, const PageProgress& progress);
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void showCurrentPage(int page);
    void showPageCount();
    void findFromBox();
    void print();
    void pageSetup();
    void exportPdf();
    QPrinter& printer();
    void showStatus(const QString& text, bool error = false);
    void followReading();
    void tellFailure(const QString& text);
    template <typename Work> void runGuarded(Work work);

    PreparedReport m_report;
    Dialogs* m_dialogs = nullptr;
    PrintSystem* m_printSystem = nullptr;
    bool m_readingFailed = false;
    ReportPageView* m_view = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QLineEdit* m_findBox = nullptr;
    QLabel* m_status = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    bool m_paperChosen = false;
    PreparedReport::Location m_found;
    QString m_foundText;
};
