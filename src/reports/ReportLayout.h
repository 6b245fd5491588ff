#pragma once

#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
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
    GroupHeader,
    MasterData,
    GroupFooter,
    ReportSummary,
    PageFooter,
};

// A fixed-size text cell: black text, no frame, no fill. A text longer than the cell holds is never
// cut unseen: the last line kept ends in an ellipsis. Its text may hold expressions in square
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
    // Instead of wrapping, the font shrinks until every line of the text fits the cell, down to
    // `minPixelSize`; what still does not fit then is cut with an ellipsis.
    bool shrinkToFit = false;
    int minPixelSize = 9;
    // While it shrinks, the text also wraps at blanks into as many lines as the cell holds at each
    // size: the largest size that holds all of it wins, else the smallest ends in an ellipsis.
    bool shrinkWraps = false;
    // The name of a later cell of the band that takes on, at the same size, what this one cannot hold
    // (a note that continues on free lines further on). That cell's own text is not printed.
    QString overflowInto;
    // The text is printed as it stands, square brackets and all.
    bool plainText = false;
};

// A black line, horizontal unless `vertical`; `width` is its length either way.
struct LineObject
{
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double thickness = kMillimetresPerLayoutUnit;
    bool vertical = false;
};

struct Band
{
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 0;
    QList<TextCell> cells;
    QList<LineObject> lines;
    // Group header: the field whose value starts a new group when it changes (compared without
    // regard to case or surrounding blanks); "[COUNT(MasterData1)]" in a group band counts the
    // group's rows. A group header is not printed unless this many of its rows fit below it.
    QString groupField;
    int keepWithRows = 0;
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

    // Sheets of fixed places (labels, cards): when not empty, the master-data band is printed once
    // per row into the next place, its objects measured from the place's top-left corner, starting
    // at place `firstPlace` of the first sheet; places are in millimetres from the paper's top-left
    // corner. Other bands are not printed then.
    QList<QRectF> places;
    int firstPlace = 0;
    // Lines on every page, measured from the paper's top-left corner (cut and fold marks).
    QList<LineObject> pageLines;
    // Printed on the first page, within the margins, when the source has no rows.
    QString emptyNote;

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
