#pragma once

#include "reports/ReportLayout.h"

#include <QAnyStringView>

// Short builders for writing layouts as data: a text cell, a bound field, a band, a Letter page.
namespace LayoutBuilders {

inline constexpr Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignTop;
inline constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignTop;

// A text cell by its named parts: cell({.name = "Date", .left = 0, .top = 0, .width = 40,
// .height = 5, .bold = true, .text = "[Date]"}). Millimetres from the band's top-left corner.
struct CellParts
{
    QAnyStringView name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    int pixelSize = 13;
    bool bold = false;
    Qt::Alignment alignment = Left;
    QAnyStringView text;
};

inline TextCell cell(const CellParts& parts)
{
    TextCell c;
    c.name = parts.name.toString();
    c.left = parts.left;
    c.top = parts.top;
    c.width = parts.width;
    c.height = parts.height;
    c.pixelSize = parts.pixelSize;
    c.bold = parts.bold;
    c.alignment = parts.alignment;
    c.text = parts.text.toString();
    return c;
}

// A value of a list's row: smaller type, and wrapped at the smaller sizes where the row holds two lines,
// rather than cut; what still does not fit ends in an ellipsis.
inline TextCell whole(TextCell c, int minPixelSize = 7)
{
    c.shrinkToFit = true;
    c.shrinkWraps = true;
    c.minPixelSize = minPixelSize;
    return c;
}

// The expression that prints a field of the report's data source.
inline QString field(QAnyStringView name)
{
    return QStringLiteral("[frxDBDataset1.\"%1\"]").arg(name.toString());
}

inline Band band(BandKind kind, QAnyStringView name, double height, QList<TextCell> cells,
                 QList<LineObject> lines = {})
{
    Band b;
    b.kind = kind;
    b.name = name.toString();
    b.height = height;
    b.cells = std::move(cells);
    b.lines = std::move(lines);
    return b;
}

inline ReportLayout letter(QAnyStringView name, QPageLayout::Orientation orientation)
{
    ReportLayout layout;
    layout.name = name.toString();
    layout.orientation = orientation;
    return layout;
}

} // namespace LayoutBuilders
