#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

// A report layout as plain data. Every position and size is in millimetres; an object's position is
// measured from the top-left corner of its band, and a band's left edge is the left page margin.

// The engine's own unit: 1/96 inch. Font sizes are pixels at 96 dpi, i.e. in this unit.
inline constexpr double kMillimetresPerLayoutUnit = 25.4 / 96.0;
// Space between a text cell's edges and its text.
inline constexpr double kCellPaddingX = 2 * kMillimetresPerLayoutUnit;
inline constexpr double kCellPaddingY = 1 * kMillimetresPerLayoutUnit;

enum class BandKind
{
    PageHeader,
    MasterData,
    ReportSummary,
    PageFooter,
};

// A fixed-size text cell: black text, no frame, no fill. Its text may hold expressions in square
// brackets ("[Date]", "[Page]", "[COUNT(MasterData1,2)]", "[frxDBDataset1."field"]").
struct TextCell
{
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    QString fontFamily = QStringLiteral("Arial");
    int pixelSize = 13;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    QString text;
    // A field that is empty or null prints "0" instead of nothing (a number cell of an expression).
    bool emptyNumberPrintsZero = false;
};

// A black horizontal line.
struct LineObject
{
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double thickness = kMillimetresPerLayoutUnit;
};

struct Band
{
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 0;
    QList<TextCell> cells;
    QList<LineObject> lines;
};

struct ReportLayout
{
    QString name;
    // Paper as it lies in portrait; the orientation turns it.
    QSizeF paperSize{215.9, 279.4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};
    // The name under which field expressions refer to the data source.
    QString dataSetName = QStringLiteral("frxDBDataset1");
    QList<Band> bands;

    // The paper as it lies in the layout's orientation.
    QSizeF pageSize() const
    {
        return orientation == QPageLayout::Landscape ? paperSize.transposed() : paperSize;
    }
    double printableWidth() const { return pageSize().width() - margins.left() - margins.right(); }
    double printableHeight() const { return pageSize().height() - margins.top() - margins.bottom(); }

    // The first band of that kind, or nullptr.
    const Band* band(BandKind kind) const
    {
        for (const Band& b : bands)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }
};
