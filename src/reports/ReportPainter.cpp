#include "reports/ReportPainter.h"

#include "core/Errors.h"
#include "reports/ReportLayout.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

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
    // Each line runs in the layout's own direction, left to right: a line that starts with a word of a
    // right-to-left script keeps its order ("town, state ZIP"), only that word's letters run leftwards.
    painter.setLayoutDirection(Qt::LeftToRight);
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

    // Made (or failing) before the painter's state changes.
    const std::shared_ptr<const PreparedPage> held = report.pageData(page);
    painter.save();
    // Work in layout units (1/96 inch), the unit the fonts are given in.
    painter.scale(dpiX / 96.0 * zoom, dpiY / 96.0 * zoom);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::black);

    FontCache fonts(report);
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

QString outputTargetRefusal(const QString& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path.toStdString(), error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
        return {};
    return std::filesystem::is_directory(status)
               ? QStringLiteral("%1 is a folder, not a file.").arg(path)
               : QStringLiteral("%1 is not a regular file (a device or a pipe); only a file is written.")
                     .arg(path);
}

namespace {

// Whether every byte given to the file is on the disk: Qt's own check at commit misses a short last
// write on a full disk, so the file is flushed, its size compared with what was written, and synced.
QString incompleteWrite(QSaveFile& file)
{
    const qint64 written = file.pos();
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return file.errorString();
    struct stat onDisk = {};
    if (::fstat(file.handle(), &onDisk) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (onDisk.st_size != written)
        return QStringLiteral("only %1 of %2 bytes were written").arg(onDisk.st_size).arg(written);
    if (::fsync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

} // namespace

OutputResult exportPdf(const PreparedReport& report, const QString& path, const PageProgress& progress,
                       QString* whyFailed)
{
    const auto failed = [&](const QString& why) {
        if (whyFailed)
            *whyFailed = why;
        return OutputResult::Failed;
    };
    if (const QString refusal = outputTargetRefusal(path); !refusal.isEmpty())
        return failed(refusal);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    bool cancelled = false;
    bool painted = false;
    QString error;
    try {
        QPdfWriter writer(&file);
        describe(writer, report);
        QPainter painter;
        if (painter.begin(&writer)) {
            try {
                painted = paintPages(writer, painter, report, progress, cancelled);
            } catch (...) {
                painter.end();
                throw;
            }
            painted = painter.end() && painted;
        }
    } catch (const std::exception& e) {
        error = errorText(e);
        painted = false;
    }
    if (painted && !cancelled) {
        // The rows of a report whose reading failed after its last page was planned.
        if (std::optional<QString> failure = report.readingFailure())
            error = *failure;
        else if (const QString incomplete = incompleteWrite(file); !incomplete.isEmpty())
            error = QStringLiteral("Cannot write %1 whole: %2").arg(path, incomplete);
        else if (file.commit())
            return OutputResult::Written;
        else
            error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    }
    file.cancelWriting();
    if (cancelled)
        return OutputResult::Cancelled;
    return failed(error.isEmpty() ? QStringLiteral("Cannot write %1: %2").arg(path, file.errorString())
                                  : error);
}
