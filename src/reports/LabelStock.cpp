/*
 * Builds a catalogue of label sheets from a folder of XML templates. `paperSizes` first maps named
 * paper sizes to millimetres. The constructor then reads each `*-templates.xml` file in name order
 * and turns each `Template` element into a `LabelStock`. `readLabel` consumes that element's
 * children for the label's shape, print area, margin and positions. Templates marked as equivalent
 * to another part are held back until every file is read, then copied from their original, and the
 * first stock found for a case-folded brand and part wins. `installed` builds one shared catalogue
 * from the first install folder found.
 */
#include "reports/LabelStock.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

// One point is 1/72 inch, so 25.4 / 72 ≈ 0.3528 mm.
constexpr double kMillimetresPerPoint = 25.4 / 72.0;

// A length of the templates: a number with "pt", "in", "mm", "cm" or "pc", or a bare number of points.
double millimetres(QStringView text)
{
    // Static so the pattern is compiled once; the unit is matched in lowercase only.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*([-+0-9.eE]+)\s*([a-z]*)\s*$)"));
    const auto match = pattern.match(text);
    // Text that is not a number followed by a unit, such as an absent attribute, measures 0.
    if (!match.hasMatch())
        return 0;
    const double number = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    if (unit == u"in")
        return number * 25.4;
    if (unit == u"mm")
        return number;
    if (unit == u"cm")
        return number * 10;
    if (unit == u"pc")
        return number * 12 * kMillimetresPerPoint;
    // Reached for "pt", for a bare number and for any unit not listed above, so "10pt" and "10"
    // both give 3.53 mm.
    return number * kMillimetresPerPoint;
}

QString key(const QString& brand, const QString& part)
{
    // `simplified` trims and collapses blanks and case folding ignores case, so "AVERY  5160" and
    // "avery 5160" give the same key; `find` normalises the user's name the same way.
    return (brand.simplified() + u' ' + part.simplified()).toCaseFolded();
}

// A template that borrows the geometry of another part of the same brand, resolved only after all
// files are read.
struct PendingEquivalent
{
    QString brand;
    QString part;
    QString equivalentTo;
};

// Maps each paper id to its width and height in millimetres; a later duplicate id replaces an
// earlier one. Without the file, every template that names a paper gets an empty size and is
// dropped by the constructor.
QHash<QString, QSizeF> paperSizes(const QString& folder)
{
    QHash<QString, QSizeF> sizes;
    QFile file(QDir(folder).filePath(QStringLiteral("paper-sizes.xml")));
    if (!file.open(QIODevice::ReadOnly))
        return sizes;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"Paper-size") {
            const auto a = xml.attributes();
            sizes.insert(a.value(QLatin1String("id")).toString(),
                         QSizeF(millimetres(a.value(QLatin1String("width"))),
                                millimetres(a.value(QLatin1String("height")))));
        }
    }
    return sizes;
}

// The rectangle of most area on a disc of radius `radius` centred in a label of `size`, above its hole.
QRectF bandAboveHole(QSizeF size, double radius, double hole)
{
    const QPointF centre(size.width() / 2, size.height() / 2);
    QRectF best;
    // Tries 199 band heights from 1/200 to 199/200 of the gap between hole and rim. Each band's
    // bottom edge sits on the top of the hole and its top edge at `far` from the centre. For
    // radius 58 and hole 20, step 100 gives height 19 and far 39, so the width is 2√(58² − 39²) ≈
    // 85.9. When the hole is not smaller than the radius, no step has positive area and the result
    // is empty.
    for (int step = 1; step < 200; ++step) {
        const double height = (radius - hole) * step / 200;
        const double far = hole + height;
        // The chord of the disc at distance `far` from the centre bounds the band's width, capped
        // at a card cut narrower than the disc.
        const double width = std::min(2 * std::sqrt(radius * radius - far * far), size.width());
        if (width * height > best.width() * best.height())
            best = QRectF(centre.x() - width / 2, centre.y() - far, width, height);
    }
    // Clips a band that would rise above a card cut shorter than the disc.
    return best.intersected(QRectF(QPointF(0, 0), size));
}

// Reads the label of one template element; false when it has none.
bool readLabel(QXmlStreamReader& xml, LabelStock& stock)
{
    bool found = false;
    // Starts at 1 because the caller has already read the `Template` start element. The loop stops
    // just after that element's end, so the caller resumes at the next template.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        ++depth;
        const auto a = xml.attributes();
        const auto length = [&](const char* name) { return millimetres(a.value(QLatin1String(name))); };
        // Only the first shape counts; margin and layout elements are used only after a shape has
        // set `labelSize`.
        if (xml.name() == u"Label-rectangle" && !found) {
            found = true;
            stock.labelSize = QSizeF(length("width"), length("height"));
            stock.printArea = QRectF(QPointF(0, 0), stock.labelSize);
        } else if (xml.name() == u"Label-round" && !found) {
            found = true;
            const double radius = length("radius");
            stock.labelSize = QSizeF(2 * radius, 2 * radius);
            // The square inscribed in a circle has side r√2: radius 10 gives side 14.14 at offset
            // 2.93.
            const double side = radius * std::sqrt(2.0);
            stock.printArea = QRectF(radius - side / 2, radius - side / 2, side, side);
        } else if (xml.name() == u"Label-ellipse" && !found) {
            found = true;
            stock.labelSize = QSizeF(length("width"), length("height"));
            // The largest rectangle inside an ellipse has each side equal to the ellipse's axis
            // divided by √2.
            const QSizeF inner = stock.labelSize / std::sqrt(2.0);
            stock.printArea = QRectF(QPointF((stock.labelSize.width() - inner.width()) / 2,
                                             (stock.labelSize.height() - inner.height()) / 2),
                                     inner);
        } else if (xml.name() == u"Label-cd" && !found) {
            found = true;
            const double radius = length("radius");
            // A disc cut to a card's width or height where the template says so.
            stock.labelSize = QSizeF(a.hasAttribute(QLatin1String("width")) ? length("width") : 2 * radius,
                                     a.hasAttribute(QLatin1String("height")) ? length("height") : 2 * radius);
            // A missing `hole` attribute measures 0, so the band may reach the centre.
            stock.printArea = bandAboveHole(stock.labelSize, radius, length("hole"));
        } else if (xml.name() == u"Markup-margin" && found) {
            stock.markupMargin = millimetres(a.value(QLatin1String("size")));
        } else if (xml.name() == u"Layout" && found) {
            // Missing counts read as 0 and add no labels.
            const int nx = a.value(QLatin1String("nx")).toInt();
            const int ny = a.value(QLatin1String("ny")).toInt();
            const double x0 = millimetres(a.value(QLatin1String("x0")));
            const double y0 = millimetres(a.value(QLatin1String("y0")));
            const double dx = millimetres(a.value(QLatin1String("dx")));
            const double dy = millimetres(a.value(QLatin1String("dy")));
            for (int row = 0; row < ny; ++row)
                for (int column = 0; column < nx; ++column)
                    stock.labels.append(QRectF(QPointF(x0 + column * dx, y0 + row * dy), stock.labelSize));
        }
    }
    // Several layouts on one sheet are counted together, row by row.
    std::stable_sort(stock.labels.begin(), stock.labels.end(), [](const QRectF& a, const QRectF& b) {
        // Tops within 0.01 mm count as one row; the stable sort keeps the earlier of equal
        // positions first.
        if (std::abs(a.top() - b.top()) > 0.01)
            return a.top() < b.top();
        return a.left() < b.left();
    });
    // A template without a shape, without any layout, or of zero width is skipped by the caller.
    return found && !stock.labels.isEmpty() && stock.labelSize.width() > 0;
}

} // namespace

LabelStockCatalog::LabelStockCatalog(const QString& folder)
{
    const QDir dir(folder);
    const QHash<QString, QSizeF> papers = paperSizes(folder);
    QHash<QString, qsizetype> byKey;
    QList<PendingEquivalent> equivalents;
    // Sorted by name, so when two files define the same brand and part, the alphabetically earlier
    // file wins.
    const QStringList files = dir.entryList({QStringLiteral("*-templates.xml")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != u"Template")
                continue;
            const auto a = xml.attributes();
            LabelStock stock;
            stock.brand = a.value(QLatin1String("brand")).toString();
            stock.part = a.value(QLatin1String("part")).toString();
            // The equivalent's own child elements are passed over by the loop below, which only
            // acts on `Template` starts.
            if (a.hasAttribute(QLatin1String("equiv"))) {
                equivalents.append({stock.brand, stock.part, a.value(QLatin1String("equiv")).toString()});
                continue;
            }
            stock.description = a.value(QLatin1String("_description")).toString();
            const QString size = a.value(QLatin1String("size")).toString();
            // "Other" carries its own dimensions. An unknown paper id gives an empty size, and the
            // template is dropped below.
            stock.paperSize = size == u"Other" ? QSizeF(millimetres(a.value(QLatin1String("width"))),
                                                        millimetres(a.value(QLatin1String("height"))))
                                               : papers.value(size);
            // `readLabel` consumes the template's children even when the stock is then dropped for
            // lack of paper.
            if (!readLabel(xml, stock) || stock.paperSize.isEmpty())
                continue;
            const QString k = key(stock.brand, stock.part);
            if (!byKey.contains(k)) {
                byKey.insert(k, m_stocks.size());
                m_stocks.append(std::move(stock));
            }
        }
    }
    // Resolved in the order met. An equivalent that points at another equivalent is found only if
    // that one was resolved earlier in this loop.
    for (const PendingEquivalent& e : equivalents) {
        const auto original = byKey.constFind(key(e.brand, e.equivalentTo));
        const QString k = key(e.brand, e.part);
        if (original == byKey.constEnd() || byKey.contains(k))
            continue;
        // The copy keeps the original's description, paper and geometry; only the part differs.
        LabelStock stock = m_stocks.at(*original);
        stock.part = e.part;
        byKey.insert(k, m_stocks.size());
        m_stocks.append(std::move(stock));
    }
}

QString LabelStockCatalog::installedFolder()
{
    // Searched in this order under the generic data locations; the first existing folder wins.
    for (const char* relative : {"libglabels-3.0/templates", "glabels-qt/templates", "glabels/templates"}) {
        const QString folder =
            QStandardPaths::locate(QStandardPaths::GenericDataLocation, QString::fromLatin1(relative),
                                   QStandardPaths::LocateDirectory);
        if (!folder.isEmpty())
            return folder;
    }
    return {};
}

const LabelStockCatalog& LabelStockCatalog::installed()
{
    // A function-local static: built on the first call and shared by all later calls.
    static const LabelStockCatalog catalog(installedFolder());
    return catalog;
}

std::optional<LabelStock> LabelStockCatalog::find(const QString& name) const
{
    // Linear scan that rebuilds each stock's key for the comparison; the match returns a copy.
    const QString wanted = name.simplified().toCaseFolded();
    for (const LabelStock& stock : m_stocks)
        if (key(stock.brand, stock.part) == wanted)
            return stock;
    return std::nullopt;
}

QStringList LabelStockCatalog::names() const
{
    // Catalogue order: templates in file and document order, followed by the resolved equivalents.
    QStringList result;
    result.reserve(m_stocks.size());
    for (const LabelStock& stock : m_stocks)
        result.append(stock.name());
    return result;
}
