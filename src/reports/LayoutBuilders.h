#pragma once

#include "reports/ReportLayout.h"

#include <QAnyStringView>

// Short builders for writing layouts as data: a text cell, a bound field, a band, a Letter page.
namespace LayoutBuilders {

inline constexpr Qt::Alignment Centred = Qt::AlignHCenter | Qt::AlignTop;
inline constexpr Qt::Alignment Left = Qt::AlignLeft | Qt::AlignTop;

inline TextCell cell(QAnyStringView name, double left, double top, double width, double height, int pixelSize,
                     bool bold, Qt::Alignment alignment, QAnyStringView text)
{
    TextCell c;
    c.name = name.toString();
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    c.pixelSize = pixelSize;
    c.bold = bold;
    c.alignment = alignment;
    c.text = text.toString();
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
