/*
 * Shows a prepared report as a scrollable preview whose pages are painted on demand while rows may
 * still be arriving. A timer polls the report, hands new pages to the view and closes the dialog
 * when reading fails. Toolbar actions drive zoom, paging, search, printing and export, and each
 * one runs through runGuarded so that an exception ends in the status label. Printing and export
 * run on a worker through runWithProgress, using progress callbacks that store counts and return
 * false once cancel is requested. The view reports page changes through currentPageChanged, which
 * moves the page spin box with its signals blocked.
 */
#include "reports/preview/ReportPreviewDialog.h"

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "gui/WorkProgressWindow.h"
#include "reports/PrintSystem.h"
#include "reports/ReportPainter.h"
#include "reports/sheets/SpreadsheetExport.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

// Pixels of dark background above, below and beside each page; goToPage also leaves this gap above
// the page it scrolls to.
constexpr int kPageGap = 12;
// Fixed stops for zoomIn and zoomOut; wheel zoom and fit width can land between them, and the
// buttons then move to the next stop beyond.
constexpr qreal kZoomSteps[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
// setZoom clamps every zoom source, wheel and fit width included, to these bounds.
constexpr qreal kMinZoom = 0.1;
constexpr qreal kMaxZoom = 8.0;

} // namespace

// The pages one below the other. Only the pages that intersect the viewport are painted, straight
// from the prepared items; nothing is rendered ahead of time.
class ReportPageView : public QAbstractScrollArea
{
public:
    // relayout here lays out only the pages the report has so far; takeNewPages adds the rest.
    ReportPageView(const PreparedReport& report, QWidget* parent)
        : QAbstractScrollArea(parent), m_report(report)
    {
        setFrameShape(QFrame::NoFrame);
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        relayout();
    }

    // Called with the new 0-based page only when the current page actually changes.
    std::function<void(int)> currentPageChanged;

    // The pages shown so far; more are added while the report's rows are still arriving.
    int pages() const { return m_pages; }
    // Pages are only appended, so existing tops keep their places; the scroll value is put back
    // after relayout, and the flag keeps that move from changing the current page.
    void takeNewPages()
    {
        const int known = m_report.pagesSoFar();
        if (known == m_pages)
            return;
        const int value = verticalScrollBar()->value();
        relayout();
        m_settingPosition = true;
        verticalScrollBar()->setValue(value);
        m_settingPosition = false;
    }

    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom)
    {
        zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
        if (qFuzzyCompare(zoom, m_zoom))
            return;
        // Taken before relayout, because relayout changes the scroll range and would move the
        // view; goToPage then puts the same page back at the top at the new scale.
        const int page = m_currentPage;
        m_zoom = zoom;
        relayout();
        goToPage(page);
    }

    // The zoom at which the widest page fills the viewport's width.
    qreal fitWidthZoom() const
    {
        qreal widest = 0;
        for (int i = 0; i < m_pages; ++i)
            widest = std::max(widest, m_report.pageSize(i).width());
        // No pages yet, or only pages of zero width: zoom stays at 1.
        if (widest <= 0)
            return 1.0;
        const qreal available = viewport()->width() - 2 * kPageGap;
        return available / (widest * millimetreToPixel());
    }

    int currentPage() const { return m_currentPage; }
    void goToPage(int page)
    {
        // With no pages m_tops is empty and at() would throw.
        if (m_pages == 0)
            return;
        page = std::clamp(page, 0, m_pages - 1);
        // The flag stops scrollContentsBy from replacing the chosen page with pageAtViewTop's
        // guess, which differs near the end where the scroll bar cannot reach a page's top.
        m_settingPosition = true;
        verticalScrollBar()->setValue(m_tops.at(page) - kPageGap);
        m_settingPosition = false;
        setCurrentPage(page);
        viewport()->update();
    }

    void setHighlight(PreparedReport::Location location)
    {
        m_highlight = location;
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(viewport());
        const int top = verticalScrollBar()->value();
        const int bottom = top + viewport()->height();
        // The first page whose bottom is below the viewport's top.
        auto it = std::upper_bound(m_tops.begin(), m_tops.end(), top);
        int page = it == m_tops.begin() ? 0 : int(it - m_tops.begin()) - 1;
        for (; page < m_pages && m_tops.at(page) < bottom; ++page) {
            const QSize size = pixelSize(page);
            const QRect sheet(pageLeft(size.width()), m_tops.at(page) - top, size.width(), size.height());
            // The first page chosen can end in the gap just above the view; it is skipped.
            if (sheet.bottom() < 0)
                continue;
            // A translucent copy of the sheet, offset by 3 px, is the page's shadow.
            painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 90));
            painter.fillRect(sheet, Qt::white);
            painter.save();
            painter.setClipRect(sheet);
            painter.translate(sheet.topLeft());
            // A null text means the page was made; the highlight goes only to the page holding the
            // found item, and -1 means no item.
            if (const QString failure = pageFailure(page); failure.isNull())
                paintReportPage(painter, m_report, page, m_zoom,
                                m_highlight.page == page ? m_highlight.item : -1);
            else {
                // A page that cannot be made stays a blank sheet saying why; the others still show.
                painter.setPen(Qt::darkRed);
                painter.drawText(QRect(QPoint(), size).adjusted(24, 24, -24, -24),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, failure);
            }
            painter.restore();
        }
    }

    // Why a page cannot be made, or a null text when it can (made now if it is not yet).
    QString pageFailure(int page) const
    {
        try {
            // Called only for the exception it may throw; the page data itself is not used here.
            m_report.pageData(page);
            return {};
        } catch (const std::exception& error) {
            return errorText(error);
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // Page sizes depend on zoom and dpi, not on the viewport, so only the scroll ranges
        // change; pageLeft re-centres pages at paint time.
        updateScrollBars();
    }

    void scrollContentsBy(int, int) override
    {
        // Every scroll repaints the whole viewport, since pages are drawn fresh each time; the
        // current page follows only scrolling that code did not start.
        viewport()->update();
        if (!m_settingPosition)
            setCurrentPage(pageAtViewTop());
    }

    void wheelEvent(QWheelEvent* event) override
    {
        if (event->modifiers() & Qt::ControlModifier) {
            // Only the sign of the delta counts: each step multiplies or divides the zoom by 1.1,
            // e.g. 1.0 to 1.1 to 1.21.
            setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
            event->accept();
            return;
        }
        QAbstractScrollArea::wheelEvent(event);
    }

private:
    // Screen pixels per millimetre at the current zoom: at 96 dpi and zoom 1, about 3.78.
    qreal millimetreToPixel() const { return logicalDpiX() / 25.4 * m_zoom; }

    // The two axes use their own dpi; an A4 page of 210 × 297 mm at 96 dpi and zoom 1 becomes 794
    // × 1123 px.
    QSize pixelSize(int page) const
    {
        const QSizeF mm = m_report.pageSize(page);
        return QSize(qRound(mm.width() * logicalDpiX() / 25.4 * m_zoom),
                     qRound(mm.height() * logicalDpiY() / 25.4 * m_zoom));
    }

    int pageLeft(int width) const
    {
        const int free = viewport()->width() - width;
        const int centred = free / 2;
        // Centred when more than both gaps are free, otherwise pinned at the gap so a wider page
        // scrolls; with a 794 px page, a 1000 px viewport gives 103 and an 800 px viewport gives
        // 12.
        return (free > 2 * kPageGap ? centred : kPageGap) - horizontalScrollBar()->value();
    }

    // m_tops comes out ascending, each top being the one before plus that page's height plus the
    // gap; two A4 pages at 96 dpi give tops 12 and 1147 and a content height of 2282.
    void relayout()
    {
        m_pages = m_report.pagesSoFar();
        m_tops.resize(size_t(m_pages));
        int y = kPageGap;
        m_contentWidth = 0;
        for (int i = 0; i < m_pages; ++i) {
            const QSize size = pixelSize(i);
            m_tops[i] = y;
            y += size.height() + kPageGap;
            m_contentWidth = std::max(m_contentWidth, size.width() + 2 * kPageGap);
        }
        m_contentHeight = y;
        updateScrollBars();
        viewport()->update();
    }

    void updateScrollBars()
    {
        // setRange can clamp the value and call scrollContentsBy; the flag keeps that from
        // changing the current page.
        m_settingPosition = true;
        verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setSingleStep(40);
        horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setSingleStep(40);
        m_settingPosition = false;
    }

    // The page that fills the top of the view; at the very end, the last page that shows.
    int pageAtViewTop() const
    {
        if (m_tops.empty())
            return 0;
        const QScrollBar* bar = verticalScrollBar();
        // At the bottom limit, the last page starting above the view's bottom counts, so the last
        // page can become current even though it cannot scroll to the top; when everything fits,
        // the maximum is 0 and the probe below is used.
        if (bar->value() >= bar->maximum() && bar->maximum() > 0) {
            const int bottom = bar->value() + viewport()->height();
            auto it = std::lower_bound(m_tops.begin(), m_tops.end(), bottom);
            return std::max(0, int(it - m_tops.begin()) - 1);
        }
        // The probe sits a third of the viewport down, at most 200 px, so a sliver of a page left
        // at the top does not count; with a 900 px viewport, value 1100 and tops {12, 1147}, the
        // probe at 1300 gives page 1.
        const int probe = bar->value() + std::min(viewport()->height() / 3, 200);
        auto it = std::upper_bound(m_tops.begin(), m_tops.end(), probe);
        return std::max(0, int(it - m_tops.begin()) - 1);
    }

    void setCurrentPage(int page)
    {
        if (page == m_currentPage)
            return;
        m_currentPage = page;
        if (currentPageChanged)
            currentPageChanged(page);
    }

    // Held by reference: the report passed in must outlive the view.
    const PreparedReport& m_report;
    int m_pages = 0;
    qreal m_zoom = 1.0;
    // The top of each page in content pixels, ascending, with one entry per page shown.
    std::vector<int> m_tops;
    int m_contentHeight = 0;
    int m_contentWidth = 0;
    int m_currentPage = 0;
    // True while code moves the scroll bars itself.
    bool m_settingPosition = false;
    PreparedReport::Location m_highlight;
};

ReportPreviewDialog::ReportPreviewDialog(const PreparedReport& report, QWidget* parent, Dialogs* dialogs)
    : QDialog(parent), m_report(report), m_dialogs(dialogs), m_printSystem(&cupsPrintSystem())
{
    setObjectName(QStringLiteral("ReportPreviewDialog"));
    setWindowTitle(tr("Preview"));
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Maximised where a window manager does it; without one the window takes the screen's free area
    // itself instead of its small natural size.
    if (const QScreen* display = parent ? parent->screen() : QGuiApplication::primaryScreen())
        setGeometry(display->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("previewToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // QStyle::SP_CustomBase stands for "no icon"; `slot` may be a member pointer or a lambda, and
    // runGuarded invokes either.
    const auto addTool = [&](const char* name, const QString& text, QStyle::StandardPixmap icon,
                             const QKeySequence& shortcut, auto slot) {
        QAction* action =
            toolBar->addAction(icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(icon), text);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, slot] { runGuarded(slot); });
        return action;
    };

    addTool("actionPrint", tr("Print..."), QStyle::SP_CustomBase, QKeySequence::Print,
            &ReportPreviewDialog::print);
    addTool("actionPageSetup", tr("Page Setup..."), QStyle::SP_CustomBase, QKeySequence(),
            &ReportPreviewDialog::pageSetup);
    addTool("actionExportPdf", tr("Export..."), QStyle::SP_DialogSaveButton, QKeySequence::Save,
            &ReportPreviewDialog::exportPdf);
    toolBar->addSeparator();
    addTool("actionZoomIn", tr("Zoom In"), QStyle::SP_CustomBase, QKeySequence::ZoomIn,
            &ReportPreviewDialog::zoomIn);
    addTool("actionZoomOut", tr("Zoom Out"), QStyle::SP_CustomBase, QKeySequence::ZoomOut,
            &ReportPreviewDialog::zoomOut);
    addTool("actionFitWidth", tr("Page Width"), QStyle::SP_CustomBase, QKeySequence(),
            &ReportPreviewDialog::fitWidth);
    addTool("actionActualSize", tr("Actual Size"), QStyle::SP_CustomBase, QKeySequence(Qt::CTRL | Qt::Key_0),
            [this] { setZoom(1.0); });
    m_zoomLabel = new QLabel(toolBar);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    // Room for the widest zoom text (up to 800 %), so the tools beside the label do not shift as
    // the zoom changes.
    m_zoomLabel->setMinimumWidth(m_zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral(" 8888 % ")));
    toolBar->addWidget(m_zoomLabel);
    toolBar->addSeparator();

    addTool("actionFirstPage", tr("First"), QStyle::SP_MediaSkipBackward,
            QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { goToPage(0); });
    addTool("actionPreviousPage", tr("Previous"), QStyle::SP_MediaSeekBackward, QKeySequence(),
            [this] { goToPage(currentPage() - 1); });
    m_pageBox = new QSpinBox(toolBar);
    m_pageBox->setObjectName(QStringLiteral("pageNumberBox"));
    // valueChanged fires on Enter or loss of focus, not for each digit typed, so typing "12" does
    // not first jump to page 1.
    m_pageBox->setKeyboardTracking(false);
    toolBar->addWidget(m_pageBox);
    m_pageCountLabel = new QLabel(toolBar);
    m_pageCountLabel->setObjectName(QStringLiteral("pageCountLabel"));
    if (!m_report.allPagesKnown()) // room for the count as it grows, so the tools beside it stay put
        m_pageCountLabel->setMinimumWidth(
            m_pageCountLabel->fontMetrics().horizontalAdvance(tr(" of %1 so far ").arg(9999999)));
    toolBar->addWidget(m_pageCountLabel);
    addTool("actionNextPage", tr("Next"), QStyle::SP_MediaSeekForward, QKeySequence(),
            [this] { goToPage(currentPage() + 1); });
    addTool("actionLastPage", tr("Last"), QStyle::SP_MediaSkipForward, QKeySequence(Qt::CTRL | Qt::Key_End),
            [this] { goToPage(m_view->pages() - 1); });
    toolBar->addSeparator();

    m_findBox = new QLineEdit(toolBar);
    m_findBox->setObjectName(QStringLiteral("findBox"));
    m_findBox->setPlaceholderText(tr("Find text"));
    m_findBox->setClearButtonEnabled(true);
    m_findBox->setMaximumWidth(240);
    toolBar->addWidget(m_findBox);
    addTool("actionFind", tr("Find"), QStyle::SP_FileDialogContentsView, QKeySequence::FindNext,
            &ReportPreviewDialog::findFromBox);
    // Added to the dialog so the Find shortcut focuses the box from anywhere, while FindNext is
    // bound to the Find button.
    auto* focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, this, [this] { m_findBox->setFocus(Qt::ShortcutFocusReason); });
    addAction(focusFind);
    connect(m_findBox, &QLineEdit::returnPressed, this,
            [this] { runGuarded(&ReportPreviewDialog::findFromBox); });
    m_status = new QLabel(toolBar);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    toolBar->addWidget(m_status);

    m_view = new ReportPageView(m_report, this);
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->currentPageChanged = [this](int page) { showCurrentPage(page); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_view, 1);

    // The box counts from 1 and the view from 0; the comparison avoids scrolling again to the page
    // already current.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int number) {
        runGuarded([this, number] {
            if (number - 1 != currentPage())
                goToPage(number - 1);
        });
    });
    showPageCount();
    // The timer also starts when reading has already failed, then with interval 0, so the failure
    // is handled at the first turn of the event loop.
    if (!m_report.allPagesKnown() || !m_report.readingFinished() || m_report.readingFailure()) {
        // The rows are still being read: the pages known so far show, and more follow; a reading that
        // fails ends the showing.
        auto* timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("pageCountTimer"));
        connect(timer, &QTimer::timeout, this, [this, timer] {
            // Both flags are read before followReading; a poll that sees reading finished has
            // therefore taken every page before the timer stops.
            const bool finished = m_report.readingFinished();
            const bool all = m_report.allPagesKnown();
            followReading();
            if ((all && finished) || m_readingFailed)
                timer->stop();
        });
        timer->start(m_report.readingFailure() ? 0 : 100);
    }
    showCurrentPage(0);
    // Matches the view's initial zoom of 1.0.
    m_zoomLabel->setText(QStringLiteral("100 %"));
    m_view->setFocus();
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

void ReportPreviewDialog::followReading()
{
    // A failure is told only once; later ticks do nothing.
    if (m_readingFailed)
        return;
    if (const std::optional<QString> failure = m_report.readingFailure()) {
        m_readingFailed = true;
        // Hidden so that nothing of a report whose reading failed is painted before reject()
        // closes the dialog.
        m_view->hide();
        tellFailure(*failure);
        reject();
        return;
    }
    m_view->takeNewPages();
    showPageCount();
}

void ReportPreviewDialog::tellFailure(const QString& text)
{
    // The status label always gets the text; a message box is shown only when a Dialogs object was
    // given.
    showStatus(text, true);
    if (m_dialogs)
        m_dialogs->showMessage(BoxKind::Error, text, BoxButton::Ok);
}

int ReportPreviewDialog::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreviewDialog::goToPage(int page)
{
    m_view->goToPage(page);
    // Pushed again because the view signals only on change: Previous on page 0 clamps to page 0
    // and still sets the box back to 1.
    showCurrentPage(m_view->currentPage());
}

qreal ReportPreviewDialog::zoom() const
{
    return m_view->zoom();
}

void ReportPreviewDialog::setZoom(qreal zoom)
{
    m_view->setZoom(zoom);
    // The label shows the zoom after clamping, e.g. 10 % when 0.05 was asked for.
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(qRound(m_view->zoom() * 100)));
}

void ReportPreviewDialog::zoomIn()
{
    // The first stop more than 0.001 above the zoom: 1.1 from the wheel goes to 1.25, and from 4.0
    // upwards nothing happens.
    for (qreal step : kZoomSteps)
        if (step > zoom() + 1e-3) {
            setZoom(step);
            return;
        }
}

void ReportPreviewDialog::zoomOut()
{
    // Mirror of zoomIn from the top stop down; from 0.25 downwards nothing happens.
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < zoom() - 1e-3) {
            setZoom(*it);
            return;
        }
}

void ReportPreviewDialog::fitWidth()
{
    setZoom(m_view->fitWidthZoom());
}

void ReportPreviewDialog::showPageCount()
{
    const int pages = m_view->pages();
    // At least 1, so the box keeps a valid range even before any page is known.
    m_pageBox->setRange(1, std::max(1, pages));
    // "so far" stays until the report knows all its pages and the view has taken every one of
    // them.
    m_pageCountLabel->setText(m_report.allPagesKnown() && pages == m_report.pagesSoFar()
                                  ? tr(" of %1 ").arg(pages)
                                  : tr(" of %1 so far ").arg(pages));
}

void ReportPreviewDialog::showCurrentPage(int page)
{
    // Blocked so that setting the box does not call goToPage back through valueChanged.
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setValue(page + 1);
}

bool ReportPreviewDialog::findNext(const QString& text)
{
    // A new search text starts again from the page on show.
    if (text != m_foundText || m_found.page != currentPage())
        m_found = {currentPage(), -1};
    // A search with no hit keeps the last hit, so the next search with the same text on the same
    // page goes on from it.
    m_foundText = text;
    const PreparedReport::Location found = m_report.findNext(text, m_found);
    if (!found.isValid()) {
        showStatus(tr("\"%1\" not found").arg(text));
        m_view->setHighlight({});
        return false;
    }
    m_found = found;
    showStatus(QString());
    m_view->setHighlight(found);
    goToPage(found.page);
    return true;
}

void ReportPreviewDialog::findFromBox()
{
    const QString text = m_findBox->text();
    // An empty box does nothing.
    if (!text.isEmpty())
        findNext(text);
}

QPrinter& ReportPreviewDialog::printer()
{
    // Created on first use: looking up the printers can take a moment.
    if (!m_printer) {
        // Full page because item positions already include the margins; the first page's layout is
        // used when there is one.
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setFullPage(true);
        if (m_report.pagesSoFar() > 0)
            m_printer->setPageLayout(m_report.pageLayout(0));
        m_printer->setDocName(m_report.name());
    }
    return *m_printer;
}

std::pair<int, int> ReportPreviewDialog::pagesToPrint(const QPrinter& printer) const
{
    // "To the end" is resolved where the pages are painted: the last page may not be known yet.
    int first = 0;
    int last = std::numeric_limits<int>::max();
    // fromPage 0 means no range was entered; otherwise the 1-based range becomes 0-based, and a
    // toPage below fromPage prints only the first page, e.g. 3 to 5 gives {2, 4} and 5 to 2 gives
    // {4, 4}.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(0, printer.fromPage() - 1);
        last = std::min(last, std::max(first, printer.toPage() - 1));
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = currentPage();
    }
    return {first, last};
}

bool ReportPreviewDialog::printTo(QPrinter& printer, const PageProgress& progress) const
{
    const auto [first, last] = pagesToPrint(printer);
    return printPages(printer, m_report, first, last, m_paperChosen, progress);
}

bool ReportPreviewDialog::printPages(QPrinter& printer, const PreparedReport& report, int first, int last,
                                     bool paperChosen, const PageProgress& progress)
{
    // Resolves "to the end"; for a report with no pages last becomes -1 and nothing is printed.
    last = std::min(last, report.pageCount() - 1);
    if (first > last)
        return false;

    // Item positions already hold the page margins: print on the whole sheet. Each page goes on its
    // own paper in its own orientation, unless the user chose paper in page setup.
    printer.setFullPage(true);
    // (A printer at work refuses a change of paper; only PDF output takes one between pages.)
    const auto usePaperOf = [&](int page) {
        // Compared first, so the layout is set only when this page needs a different one.
        const QPageLayout wanted = report.pageLayout(page);
        if (!paperChosen && !printer.pageLayout().isEquivalentTo(wanted))
            printer.setPageLayout(wanted);
    };
    // Before begin(), because the first page's paper has to be set before painting starts.
    usePaperOf(first);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int pages = last - first + 1;
    // A call with 0 done lets a cancel made before any page abort the job at once; a false return
    // means stop.
    if (progress && !progress(0, pages)) {
        printer.abort();
        return false;
    }
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            usePaperOf(page);
            if (!printer.newPage())
                return false;
        }
        try {
            paintReportPage(painter, report, page);
        } catch (...) {
            // The job is aborted so no part of it is delivered, and the exception goes on to the
            // caller.
            printer.abort();
            throw;
        }
        if (progress && !progress(page - first + 1, pages)) {
            printer.abort();
            return false;
        }
    }
    if (std::optional<QString> failure = report.readingFailure()) {
        // Nothing of a report whose reading failed is handed to the printer.
        printer.abort();
        throw DatabaseError(*failure);
    }
    // The job succeeds only if the painter ends cleanly.
    return painter.end();
}

void ReportPreviewDialog::print()
{
    QPrinter& target = printer();
    QPrintDialog dialog(&target, this);
    // With the count still unknown, any range up to 999999 can be entered; printPages clamps it to
    // the pages there are.
    dialog.setMinMax(1, m_report.allPagesKnown() ? std::max(1, m_report.pagesSoFar()) : 999999);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printChosen(target);
}

bool ReportPreviewDialog::printChosen(QPrinter& target)
{
    // A file chosen in the print dialog ("Print to File") has no queue to ask.
    const bool toQueue = target.outputFileName().isEmpty();
    // The printer name and handingOver are taken before painting and passed to jobRefusal
    // afterwards, together with the document name.
    const QString printerName = target.printerName();
    if (toQueue) {
        if (const QString refusal = m_printSystem->queueRefusal(printerName); !refusal.isEmpty()) {
            tellFailure(refusal);
            return false;
        }
        target.setDocName(m_report.name());
    }
    const QDateTime handingOver = QDateTime::currentDateTimeUtc();
    // The pages to print are taken here; the painting runs on a thread of its own.
    const auto [first, last] = pagesToPrint(target);
    // The worker uses these locals and `target` rather than the dialog's members.
    const PreparedReport report = m_report;
    const bool paperChosen = m_paperChosen;
    bool printed = false;
    bool cancelled = false;
    runWithProgress(this, tr("Printing..."), true, [&](WorkProgress& progress) {
        printed = printPages(target, report, first, last, paperChosen, [&](int done, int total) {
            progress.set(done, total);
            return !progress.cancelRequested();
        });
        cancelled = progress.cancelRequested();
    });
    if (printed && toQueue) {
        if (const QString refusal = m_printSystem->jobRefusal(printerName, report.name(), handingOver);
            !refusal.isEmpty()) {
            tellFailure(refusal);
            return false;
        }
    }
    // Cancelled shows a plain note, success clears the status, and only a failure shows in red.
    showStatus(cancelled ? tr("Printing cancelled")
               : printed ? QString()
                         : tr("Printing failed"),
               !printed && !cancelled);
    return printed;
}

void ReportPreviewDialog::pageSetup()
{
    QPageSetupDialog dialog(&printer(), this);
    // From then on printPages keeps the user's paper for every page instead of each page's own.
    if (dialog.exec() == QDialog::Accepted)
        m_paperChosen = true;
}

void ReportPreviewDialog::exportPdf()
{
    const QString pdf = tr("PDF files (*.pdf)");
    const QString csv = tr("CSV files (*.csv)");
    const QString xlsx = tr("Excel workbooks (*.xlsx)");
    // QFileDialog overwrites `filter` with the filter chosen; with m_dialogs it stays PDF.
    QString filter = pdf;
    const QString suggested =
        (m_report.name().isEmpty() ? QStringLiteral("report") : m_report.name()) + QStringLiteral(".pdf");
    QString path;
    if (m_dialogs) {
        FileDialogRequest request;
        request.title = tr("Export");
        request.suggestedName = suggested;
        request.filters = {tr("PDF files|*.pdf"), tr("CSV files|*.csv"), tr("Excel workbooks|*.xlsx")};
        request.defaultSuffix = QStringLiteral("pdf");
        path = m_dialogs->getSaveFileName(request).value_or(QString());
    } else {
        path = QFileDialog::getSaveFileName(this, tr("Export"), suggested,
                                            QStringList{pdf, csv, xlsx}.join(QStringLiteral(";;")), &filter);
    }
    if (path.isEmpty())
        return;
    // The file's extension chooses the format; a name without one of them takes the filter's.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) && !sheetFormatFor(path))
        path += filter == csv    ? QStringLiteral(".csv")
                : filter == xlsx ? QStringLiteral(".xlsx")
                                 : QStringLiteral(".pdf");
    exportTo(path);
}

OutputResult ReportPreviewDialog::exportTo(const QString& path)
{
    // sheetFormatFor decides; every other path is written as PDF.
    return sheetFormatFor(path) ? exportSpreadsheetTo(path) : exportPdfTo(path);
}

OutputResult ReportPreviewDialog::exportSpreadsheetTo(const QString& path)
{
    OutputResult result = OutputResult::Failed;
    const PreparedReport report = m_report;
    try {
        runWithProgress(this, tr("Exporting %1...").arg(QFileInfo(path).fileName()), true,
                        [&](WorkProgress& progress) {
                            result = exportSpreadsheet(report, path, [&](int done, int total) {
                                progress.set(done, total);
                                return !progress.cancelRequested();
                            });
                        });
    } catch (const std::exception& error) {
        showStatus(errorText(error), true);
        return OutputResult::Failed;
    }
    showStatus(result == OutputResult::Written ? tr("Saved %1").arg(path) : tr("Export cancelled"));
    return result;
}

OutputResult ReportPreviewDialog::exportPdfTo(const QString& path)
{
    OutputResult result = OutputResult::Failed;
    QString whyFailed;
    const PreparedReport report = m_report;
    runWithProgress(this, tr("Exporting to PDF..."), true, [&](WorkProgress& progress) {
        result = ::exportPdf(
            report, path,
            [&](int done, int total) {
                progress.set(done, total);
                return !progress.cancelRequested();
            },
            &whyFailed);
    });
    switch (result) {
    case OutputResult::Written:
        showStatus(tr("Saved %1").arg(path));
        break;
    case OutputResult::Cancelled:
        showStatus(tr("Export cancelled"));
        break;
    case OutputResult::Failed:
        // A generic message stands in when exportPdf gives no reason.
        tellFailure(whyFailed.isEmpty() ? tr("Could not write %1").arg(path) : whyFailed);
        break;
    }
    return result;
}

template <typename Work> void ReportPreviewDialog::runGuarded(Work work)
{
    // An error stops the one action and shows in the status line; the preview stays open, and no
    // exception unwinds through Qt's signal dispatch.
    try {
        // A member pointer is called on this dialog and anything else is called as is; exceptions
        // that do not derive from std::exception are not caught here.
        if constexpr (std::is_invocable_v<Work, ReportPreviewDialog*>)
            std::invoke(work, this);
        else
            work();
    } catch (const std::exception& error) {
        showStatus(errorText(error), true);
    }
}

void ReportPreviewDialog::showStatus(const QString& text, bool error)
{
    m_status->setText(text);
    // Red marks an error; an empty style sheet restores the default colour.
    m_status->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
}
