#include "reports/ReportPainter.h"

#include "reports/ReportLayout.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <memory>
#include <vector>

namespace {

constexpr qreal kUnitsPerMillimetre = 1.0 / kMillimetresPerLayoutUnit;

QRectF toUnits(const QRectF& millimetres)
{
    return QRectF(millimetres.topLeft() * kUnitsPerMillimetre, millimetres.size() * kUnitsPerMillimetre);
}

// Fonts and their metrics for one painting, built once per font of the report.
class FontCache
{
public:
    explicit FontCache(const PreparedReport& report) : m_report(report), m_entries(report.fonts().size()) {}

    struct Entry
    {
        QFont font;
        QFontMetricsF metrics;
    };

    const Entry& get(quint16 index)
    {
        auto& slot = m_entries.at(index);
        if (!slot) {
            const QFont font = m_report.fonts().at(index).toQFont();
            slot = std::make_unique<Entry>(Entry{font, QFontMetricsF(font)});
        }
        return *slot;
    }

private:
    const PreparedReport& m_report;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

void paintText(QPainter& painter, const PreparedItem& item, const FontCache::Entry& font)
{
    const QRectF cell = toUnits(item.rect());
    const QRectF inner =
        cell.adjusted(kCellPaddingX * kUnitsPerMillimetre, kCellPaddingY * kUnitsPerMillimetre,
                      -kCellPaddingX * kUnitsPerMillimetre, -kCellPaddingY * kUnitsPerMillimetre);
    const Qt::Alignment alignment = item.textAlignment();
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
    painter.setFont(font.font);
    // The lines were fitted when the report was prepared; draw them as they are, one below the other.
    const qsizetype lineCount = item.text.count(u'\n') + 1;
    const qreal blockHeight = (lineCount - 1) * font.metrics.lineSpacing() + font.metrics.height();
    qreal top = inner.top();
    if (alignment & Qt::AlignBottom)
        top = inner.bottom() - blockHeight;
    else if (alignment & Qt::AlignVCenter)
        top = inner.top() + (inner.height() - blockHeight) / 2;
    qreal baseline = top + font.metrics.ascent();
    qsizetype start = 0;
    while (start <= item.text.size()) {
        qsizetype end = item.text.indexOf(u'\n', start);
        if (end < 0)
            end = item.text.size();
        const QString line = item.text.mid(start, end - start);
        const qreal width = font.metrics.horizontalAdvance(line);
        qreal x = inner.left();
        if (alignment & Qt::AlignHCenter)
            x = inner.left() + (inner.width() - width) / 2;
        else if (alignment & Qt::AlignRight)
            x = inner.right() - width;
        painter.drawText(QPointF(x, baseline), line);
        baseline += font.metrics.lineSpacing();
        start = end + 1;
    }
    painter.restore();
}

} // namespace

void paintReportPage(QPainter& painter, const PreparedReport& report, int page, qreal zoom, int highlight)
{
    const QPaintDevice* device = painter.device();
    const qreal dpiX = device ? device->logicalDpiX() : 96;
    const qreal dpiY = device ? device->logicalDpiY() : 96;

    painter.save();
    // Work in layout units (1/96 inch), the unit the fonts are given in.
    painter.scale(dpiX / 96.0 * zoom, dpiY / 96.0 * zoom);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::black);

    FontCache fonts(report);
    const std::shared_ptr<const PreparedPage> held = report.pageData(page);
    const QList<PreparedItem>& items = held->items;
    if (highlight >= 0 && highlight < items.size())
        painter.fillRect(toUnits(items.at(highlight).rect()), QColor(255, 230, 0, 160));
    for (const PreparedItem& item : items) {
        if (item.kind == PreparedItem::Kind::Line)
            painter.fillRect(toUnits(item.rect()), Qt::black);
        else if (!item.text.isEmpty())
            paintText(painter, item, fonts.get(item.font));
    }
    painter.restore();
}

namespace {

void describe(QPdfWriter& writer, const PreparedReport& report)
{
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Corvane"));
    writer.setTitle(report.name());
    if (report.pageCount() > 0)
        writer.setPageLayout(report.pageLayout(0));
}

// Paints every page on a writer whose painting has begun; false when a page could not be started or
// the progress stopped it (then `cancelled` is set).
bool paintPages(QPdfWriter& writer, QPainter& painter, const PreparedReport& report,
                const PageProgress& progress, bool& cancelled)
{
    const int pages = report.pageCount();
    cancelled = progress && !progress(0, pages);
    for (int page = 0; page < pages && !cancelled; ++page) {
        if (page > 0) {
            writer.setPageLayout(report.pageLayout(page));
            if (!writer.newPage())
                return false;
        }
        paintReportPage(painter, report, page);
        cancelled = progress && !progress(page + 1, pages);
    }
    return !cancelled;
}

} // namespace

bool writePdf(const PreparedReport& report, const QString& path)
{
    return writePdf(report, path, {});
}

bool writePdf(const PreparedReport& report, const QString& path,
              const std::function<bool(int written, int total)>& progress)
{
    const OutputResult result = exportPdf(
        report, path, [&](int done, int total) { return done == 0 || !progress || progress(done, total); });
    if (result == OutputResult::Cancelled)
        QFile::remove(path);
    return result == OutputResult::Written;
}

OutputResult exportPdf(const PreparedReport& report, const QString& path, const PageProgress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return OutputResult::Failed;
    bool cancelled = false;
    bool painted = false;
    {
        QPdfWriter writer(&file);
        describe(writer, report);
        QPainter painter;
        if (painter.begin(&writer)) {
            painted = paintPages(writer, painter, report, progress, cancelled);
            painted = painter.end() && painted;
        }
    }
    if (!painted || cancelled) {
        file.cancelWriting();
        return cancelled ? OutputResult::Cancelled : OutputResult::Failed;
    }
    return file.commit() ? OutputResult::Written : OutputResult::Failed;
}
