/*
 * Builds the ReportLayout descriptions of the printed outputs. These are the landscape member
 * lists and their grouped form, the dues and dinner-return lists with ruled boxes, the
 * special-dates list, the address and data-card label sheets, reply cards three to a letter page,
 * index data cards, and an address placed for a windowed envelope. Positions are millimetres
 * inside a band or a place. The list layouts share one page header, total summary and footer. The
 * sheet layouts give the engine one place per label or card and a single data band sized to it.
 * dataCardBand chooses between a measured two-column card and a fixed grid by the area's
 * proportions.
 */
#include "print/PrintLayouts.h"

#include "reports/LayoutBuilders.h"
#include "reports/PreparedReport.h"

#include <QAnyStringView>
#include <QFontMetricsF>
#include <QPageSize>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace {

using namespace LayoutBuilders;

constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kLeftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
// US Letter in millimetres: 8.5 × 25.4 and 11 × 25.4.
constexpr double kLetterWidth = 215.9;
constexpr double kLetterHeight = 279.4;
// Labels keep at least this much room inside their edges, whatever the maker advises.
constexpr double kLabelPadding = 1.5;

TextCell plain(const CellParts& parts)
{
    TextCell c = cell(parts);
    c.plainText = true;
    return c;
}

// The cell is taken by value and the changed copy returned, so a cell() call can be wrapped
// inline. For example, fitted(address, 9) sets a floor of 9 px under a 14 px cell.
TextCell fitted(TextCell c, int minPixelSize)
{
    c.shrinkToFit = true;
    c.minPixelSize = minPixelSize;
    return c;
}

// A horizontal rule by default. length is stored as width whether or not the line is vertical, so
// for a vertical line width holds its height.
LineObject line(QAnyStringView name, double left, double top, double length, bool vertical = false)
{
    LineObject l;
    l.name = name.toString();
    l.left = left;
    l.top = top;
    l.width = length;
    l.vertical = vertical;
    return l;
}

// Title, subtitle and column headings with a rule below them.
Band pageHeader(const ReportLayout& layout, const QString& title, const QString& subtitle,
                QList<TextCell> headings)
{
    // The 23 mm header stacks the title from 0 to 7 mm and the subtitle from 8 to 13 mm, with the
    // rule at 21 mm.
    const double width = layout.printableWidth();
    QList<TextCell> cells{plain({.name = "Title",
                                 .left = 0,
                                 .top = 0,
                                 .width = width,
                                 .height = 7,
                                 .pixelSize = 18,
                                 .bold = true,
                                 .alignment = kCentred,
                                 .text = title}),
                          plain({.name = "Subtitle",
                                 .left = 0,
                                 .top = 8,
                                 .width = width,
                                 .height = 5,
                                 .pixelSize = 12,
                                 .alignment = kCentred,
                                 .text = subtitle})};
    // Callers place their headings at top 15 and height 5, so the headings end at 20 mm, just
    // above the rule.
    cells.append(std::move(headings));
    return band(BandKind::PageHeader, "PageHeader1", 23, std::move(cells),
                {line("HeaderRule", 0, 21, width)});
}

Band pageFooter(const ReportLayout& layout)
{
    const double width = layout.printableWidth();
    // The page cell is 40 mm wide and starts half the printable width less 20, which centres it on
    // the page.
    return band(BandKind::PageFooter, "PageFooter1", 6,
                {cell({.name = "Date",
                       .left = 0,
                       .top = 0,
                       .width = 40,
                       .height = 5,
                       .pixelSize = 12,
                       .bold = true,
                       .text = "[Date]"}),
                 cell({.name = "Page",
                       .left = width / 2 - 20,
                       .top = 0,
                       .width = 40,
                       .height = 5,
                       .pixelSize = 12,
                       .bold = true,
                       .alignment = kCentred,
                       .text = "Page [Page]"})});
}

Band totalSummary(const ReportLayout& layout)
{
    return band(BandKind::ReportSummary, "ReportSummary1", 12,
                {cell({.name = "Total",
                       .left = 0,
                       .top = 5,
                       .width = 90,
                       .height = 5,
                       .bold = true,
                       .text = "TOTAL RECORDS: [COUNT(MasterData1,2)]"})},
                {line("SummaryRule", 0, 3, layout.printableWidth())});
}

// heading is the caption printed above the column, field is the member field shown in the row and
// used in both cells' object names, and width is in millimetres.
struct Column
{
    const char* heading;
    const char* field;
    double width;
};

// The columns of the member lists, left to right.
const Column MemberColumns[] = {
    {"ID", "ID", 14},           {"Name", "Name", 50},     {"Address", "Address", 52},
    {"Town", "Town", 32},       {"State", "State", 14},   {"ZIP", "Zip", 20},
    {"Company", "Company", 24}, {"Status", "Status", 24}, {"Date Joined", "Joined", 24},
};

// Each column's heading and row cell share the same left edge and width, and the running left is
// the sum of the widths before it: Name starts at 14 and Address at 64. Headings are named
// "Heading" + field, for example "HeadingZip".
void addMemberColumns(QList<TextCell>& headings, QList<TextCell>& cells)
{
    double left = 0;
    for (const Column& c : MemberColumns) {
        const QString name = QString::fromLatin1(c.field);
        headings.append(cell({.name = QStringLiteral("Heading") + name,
                              .left = left,
                              .top = 15,
                              .width = c.width,
                              .height = 5,
                              .pixelSize = 12,
                              .bold = true,
                              .text = QString::fromLatin1(c.heading)}));
        cells.append(whole(cell({.name = name,
                                 .left = left,
                                 .top = 0.25,
                                 .width = c.width,
                                 .height = 5.5,
                                 .pixelSize = 11,
                                 .text = field(name)})));
        left += c.width;
    }
}

ReportLayout memberList(QAnyStringView name, const QString& title, const QString& subtitle)
{
    ReportLayout layout = letter(name, QPageLayout::Landscape);
    QList<TextCell> headings;
    QList<TextCell> cells;
    addMemberColumns(headings, cells);
    // Bands run header, rows, summary, footer. groupedListLayout inserts its group header at index
    // 1, so it relies on this order.
    layout.bands = {pageHeader(layout, title, subtitle, headings),
                    band(BandKind::MasterData, "MasterData1", 6, cells), totalSummary(layout),
                    pageFooter(layout)};
    return layout;
}

// A grid of empty boxes: one vertical rule at each edge and rules along the top and the bottom, so that
// the first row of a page is closed too (between rows the two rules fall on one line).
QList<LineObject> ruledBoxes(QAnyStringView prefix, double left, double top, double width, int count,
                             double height)
{
    QList<LineObject> lines;
    const QString p = prefix.toString();
    // count boxes need count + 1 vertical rules, named prefix0 to prefix<count>. For example, 4
    // boxes of 18 mm from 100 mm put rules at 100, 118, 136, 154 and 172.
    for (int i = 0; i <= count; ++i)
        lines.append(line(p + QString::number(i), left + i * width, top, height, true));
    lines.append(line(p + QStringLiteral("Top"), left, top, count * width));
    lines.append(line(p + QStringLiteral("Bottom"), left, top + height, count * width));
    return lines;
}

// Caption and value of one field of the data card.
struct CardField
{
    const char* caption;
    const char* field;
};

// There are fifteen member fields, in the order they go down the card. The two-column card moves
// the ones past its first column into the second, and the grid card wraps them every few rows.
const CardField MemberFields[] = {
    {"Last Name:", "LastName"}, {"First Name:", "Firstname"},
    {"Address:", "Address"},    {"Town:", "Town"},
    {"State:", "State"},        {"Zip Code:", "Zip"},
    {"Company:", "Company"},    {"Status:", "Status"},
    {"Date of Birth:", "DOB"},  {"Date Joined Corvane:", "Joined"},
    {"Joined OFD:", "JoinCor"}, {"Member #:", "MemberNumber"},
    {"Relation:", "Relation"},  {"Check Number #:", "CheckNumber"},
    {"EMail:", "EmailAddress"},
};
// Seven beneficiary fields. Their card objects are named "Ben" + field, giving names such as
// "BenBenLast" and "BenPhone" in both card layouts.
const CardField BeneficiaryFields[] = {
    {"Last Name:", "BenLast"}, {"First Name:", "BenFirst"}, {"Address:", "BenAddress"}, {"Town:", "BenTown"},
    {"State:", "BenState"},    {"Zip Code:", "BenZip"},     {"Telephone:", "Phone"},
};

// A text's width in millimetres at a size of Arial, as the engine measures it.
double textWidth(const QString& text, int pixelSize, bool bold)
{
    // Qt's advance width, converted from layout units to millimetres, plus the cell's horizontal
    // padding on both sides. The result is the width a cell needs to show the text on one line.
    return QFontMetricsF(ReportFont{QStringLiteral("Arial"), pixelSize, bold}.toQFont())
                   .horizontalAdvance(text) *
               kMillimetresPerLayoutUnit +
           2 * kCellPaddingX;
}

double lineHeight(int pixelSize)
{
    // The height of a line of plain type in millimetres, plus the cell's vertical padding above
    // and below.
    return QFontMetricsF(ReportFont{QStringLiteral("Arial"), pixelSize, false}.toQFont()).height() *
               kMillimetresPerLayoutUnit +
           2 * kCellPaddingY;
}

// The data card on a label about twice as wide as high (Avery 5163's 4 × 2 in): two columns, the
// member's fields down the first and on into the second, then the beneficiary and the notes, every
// caption in full. Each column's captions are as wide as its longest caption, and the one text size
// is the largest at which every row and a telephone number or date beside each caption fit. Empty when
// no size from 13 px down to 9 px does.
std::optional<Band> twoColumnDataCard(double left, double top, double width, double height)
{
    constexpr int kMemberFields = int(std::size(MemberFields));
    constexpr int kBeneficiaryRows = 1 + int(std::size(BeneficiaryFields)); // with its heading
    // Sizes are tried from largest to smallest, and the loop returns at the first that fits, so
    // the card gets the biggest type the area allows.
    for (int pixelSize = 13; pixelSize >= 9; --pixelSize) {
        // The name line uses type 2 px larger than the rows, plus 0.8 mm for the rule beneath it.
        const double headerHeight = lineHeight(pixelSize + 2) + 0.8;
        const double rowHeight = lineHeight(pixelSize);
        // This counts the whole rows that fit under the header. The 1e-6 stops an exact fit, such
        // as 10 rows computed as 9.9999999, from losing a row to truncation.
        const int rows = int((height - headerHeight) / rowHeight + 1e-6);
        // The second column: the member's last fields, the beneficiary, the notes.
        const int firstColumnRows = std::min(rows, kMemberFields);
        // The second column must hold the member fields that overflow, the Beneficiary heading
        // with its seven fields, and the Notes row. With 12 rows: 15 - 12 + 8 + 1 = 12, which
        // fits. With 11 rows: 4 + 8 + 1 = 13, which does not.
        if (kMemberFields - firstColumnRows + kBeneficiaryRows + 1 > rows)
            continue;
        const double columnWidth = width / 2;
        double captionWidths[2] = {0, 0};
        // Each column's caption width comes from the captions that actually land in that column at
        // this size, so it can change from one size to the next.
        for (int i = 0; i < kMemberFields; ++i) {
            double& w = captionWidths[i < firstColumnRows ? 0 : 1];
            w = std::max(w, textWidth(QString::fromLatin1(MemberFields[i].caption), pixelSize, true));
        }
        for (const CardField& f : BeneficiaryFields)
            captionWidths[1] =
                std::max(captionWidths[1], textWidth(QString::fromLatin1(f.caption), pixelSize, true));
        captionWidths[1] = std::max(captionWidths[1], textWidth(QStringLiteral("Notes:"), pixelSize, true));
        // The wider of a sample telephone number and a sample date is the least room a value must
        // have beside its caption.
        const double valueRoom = std::max(textWidth(QStringLiteral("(555) 555-5555"), pixelSize, false),
                                          textWidth(QStringLiteral("28/12/2026"), pixelSize, false));
        if (captionWidths[0] + valueRoom > columnWidth || captionWidths[1] + valueRoom > columnWidth)
            continue;

        // The name takes 65% of the width and the ID the other 35%, right-aligned. Both may shrink
        // to 9 px, so a long name does not reject a size that fits every row.
        QList<TextCell> cells{fitted(cell({.name = "CardName",
                                           .left = left,
                                           .top = top,
                                           .width = width * 0.65,
                                           .height = headerHeight - 0.8,
                                           .pixelSize = pixelSize + 2,
                                           .bold = true,
                                           .text = field("FullName")}),
                                     9),
                              fitted(cell({.name = "CardID",
                                           .left = left + width * 0.65,
                                           .top = top,
                                           .width = width * 0.35,
                                           .height = headerHeight - 0.8,
                                           .pixelSize = pixelSize + 2,
                                           .bold = true,
                                           .alignment = Qt::AlignRight | Qt::AlignTop,
                                           .text = QStringLiteral("Member ID: ") + field("ID")}),
                                     9)};
        QList<LineObject> lines{line("CardRule", left, top + headerHeight - 0.6, width)};
        // A caption gets its column's measured caption width, and the value takes the rest of the
        // column. Row r of column c sits at top + headerHeight + r × rowHeight.
        const auto place = [&](const QString& caption, const QString& object, const QString& value,
                               int column, int row, double valueHeight) {
            const double x = left + column * columnWidth;
            const double y = top + headerHeight + row * rowHeight;
            const double captionWidth = captionWidths[column];
            cells.append(plain({.name = QStringLiteral("Caption") + object,
                                .left = x,
                                .top = y,
                                .width = captionWidth,
                                .height = rowHeight,
                                .pixelSize = pixelSize,
                                .bold = true,
                                .text = caption}));
            cells.append(whole(cell({.name = object,
                                     .left = x + captionWidth,
                                     .top = y,
                                     .width = columnWidth - captionWidth,
                                     .height = valueHeight,
                                     .pixelSize = pixelSize,
                                     .text = value}),
                               6));
        };
        for (int i = 0; i < kMemberFields; ++i) {
            const CardField& f = MemberFields[i];
            const QString name = QString::fromLatin1(f.field);
            // Fields past firstColumnRows restart at row 0 of the second column. With 12
            // first-column rows, Relation (index 12) lands at row 0 of column 1.
            place(QString::fromLatin1(f.caption), name, field(name), i < firstColumnRows ? 0 : 1,
                  i < firstColumnRows ? i : i - firstColumnRows, rowHeight);
        }
        // The Beneficiary heading takes the first free row of the second column, and ++row puts
        // each beneficiary field below it.
        int row = kMemberFields - firstColumnRows;
        cells.append(plain({.name = "BeneficiaryHeading",
                            .left = left + columnWidth,
                            .top = top + headerHeight + row * rowHeight,
                            .width = columnWidth,
                            .height = rowHeight,
                            .pixelSize = pixelSize,
                            .bold = true,
                            .text = QStringLiteral("Beneficiary")}));
        for (const CardField& f : BeneficiaryFields) {
            const QString name = QString::fromLatin1(f.field);
            place(QString::fromLatin1(f.caption), QStringLiteral("Ben") + name, field(name), 1, ++row,
                  rowHeight);
        }
        // The notes take what is left of the second column.
        ++row;
        // With 12 rows and 12 fields in the first column, the heading sits at row 3, the
        // beneficiary at rows 4 to 10, and the notes at row 11. The check at the top of the loop
        // keeps this row inside the rows, so the notes are at least one row high.
        place(QStringLiteral("Notes:"), QStringLiteral("GeneralNotes"), field("GeneralNotes"), 1, row,
              height - headerHeight - row * rowHeight);
        return band(BandKind::MasterData, "MasterData1", height, std::move(cells), std::move(lines));
    }
    // An empty result sends dataCardBand on to its grid layout.
    return std::nullopt;
}

// The data card's content inside a rectangle of the given size (millimetres, from its top-left).
Band dataCardBand(double left, double top, double width, double height)
{
    constexpr double kHeaderHeight = 6;
    // The area counts as wide only when it is more than twice as wide as high, and only then is
    // the two-column card tried. A wide area the two-column card cannot fill falls back to a
    // three-column grid.
    const bool wide = width / height > 2.0;
    if (wide)
        if (std::optional<Band> card = twoColumnDataCard(left, top, width, height))
            return *card;
    const int columns = wide ? 3 : 2;
    // Down the first column the member's fields, the address on two rows; the second column holds the
    // beneficiary, then the notes, which go on across the card's last two rows.
    const int rows = wide ? 8 : int(std::size(MemberFields)) + 1;
    // For example, a 60 mm card with 16 rows gets (60 - 6) / 18 = 3 mm rows.
    const double rowHeight = (height - kHeaderHeight) / (rows + 2); // two rows for the notes
    // The row height less its padding, divided by 1.16 × kMillimetresPerLayoutUnit, gives the type
    // size, which is then kept between 6 and 13 px.
    const int pixelSize =
        std::clamp(int((rowHeight - 2 * kCellPaddingY) / (1.16 * kMillimetresPerLayoutUnit)), 6, 13);
    const double columnWidth = width / columns;
    // Captions take 42% of each column and values the remaining 58%, at every type size.
    const double captionWidth = columnWidth * 0.42;

    // The name takes 70% of the width and the ID 30%. Both may shrink to 7 px, and the ID uses
    // type 1 px larger than the rows.
    QList<TextCell> cells{fitted(cell({.name = "CardName",
                                       .left = left,
                                       .top = top,
                                       .width = width * 0.7,
                                       .height = kHeaderHeight - 1,
                                       .pixelSize = pixelSize + 2,
                                       .bold = true,
                                       .text = field("FullName")}),
                                 7),
                          fitted(cell({.name = "CardID",
                                       .left = left + width * 0.7,
                                       .top = top,
                                       .width = width * 0.3,
                                       .height = kHeaderHeight - 1,
                                       .pixelSize = pixelSize + 1,
                                       .bold = true,
                                       .alignment = Qt::AlignRight | Qt::AlignTop,
                                       .text = QStringLiteral("Member ID: ") + field("ID")}),
                                 7)};
    QList<LineObject> lines{line("CardRule", left, top + kHeaderHeight - 0.8, width)};
    // The prefix keeps beneficiary objects apart from member objects with similar names. valueRows
    // makes a value cell span that many rows.
    const auto place = [&](const char* caption, const char* name, int column, int row, const QString& prefix,
                           int valueRows = 1) {
        const double x = left + column * columnWidth;
        const double y = top + kHeaderHeight + row * rowHeight;
        const QString object = prefix + QString::fromLatin1(name);
        cells.append(fitted(plain({.name = QStringLiteral("Caption") + object,
                                   .left = x,
                                   .top = y,
                                   .width = captionWidth,
                                   .height = rowHeight,
                                   .pixelSize = pixelSize,
                                   .bold = true,
                                   .text = QString::fromLatin1(caption)}),
                            6));
        cells.append(whole(cell({.name = object,
                                 .left = x + captionWidth,
                                 .top = y,
                                 .width = columnWidth - captionWidth,
                                 .height = valueRows * rowHeight,
                                 .pixelSize = pixelSize,
                                 .text = field(QString::fromLatin1(name))}),
                           6));
    };
    int index = 0;
    for (const CardField& f : MemberFields) {
        // In the wide grid the index wraps every 8 rows: fields 0 to 7 go to column 0 and fields 8
        // to 14 to column 1. In the narrow grid every field is in column 0, and index % rows
        // equals index because index stays below 16.
        const int column = wide ? index / rows : 0;
        const bool address = !wide && qstrcmp(f.field, "Address") == 0;
        place(f.caption, f.field, column, index % rows, QString(), address ? 2 : 1);
        // The address takes two rows in the narrow grid, so Town starts at row 4, not 3.
        index += address ? 2 : 1;
    }
    // The beneficiary heading is at row 0 of the last column, and its seven fields take rows 1 to
    // 7. The last column is column 2 when wide and column 1 otherwise.
    const int benColumn = columns - 1;
    cells.append(plain({.name = "BeneficiaryHeading",
                        .left = left + benColumn * columnWidth,
                        .top = top + kHeaderHeight,
                        .width = columnWidth,
                        .height = rowHeight,
                        .pixelSize = pixelSize,
                        .bold = true,
                        .text = QStringLiteral("Beneficiary")}));
    int row = 1;
    for (const CardField& f : BeneficiaryFields)
        place(f.caption, f.field, benColumn, row++, QStringLiteral("Ben"));
    // This is the first row below the grid, where the two notes rows counted in rowHeight begin.
    const double notesTop = top + kHeaderHeight + rows * rowHeight;
    // When wide, the notes span the full width below the grid, two rows high, with their caption
    // at the left.
    if (wide) {
        cells.append(fitted(plain({.name = "CaptionGeneralNotes",
                                   .left = left,
                                   .top = notesTop,
                                   .width = captionWidth,
                                   .height = rowHeight,
                                   .pixelSize = pixelSize,
                                   .bold = true,
                                   .text = QStringLiteral("Notes:")}),
                            6));
        cells.append(whole(cell({.name = "GeneralNotes",
                                 .left = left + captionWidth,
                                 .top = notesTop,
                                 .width = width - captionWidth,
                                 .height = 2 * rowHeight,
                                 .pixelSize = pixelSize,
                                 .text = field("GeneralNotes")}),
                           5));
        return band(BandKind::MasterData, "MasterData1", height, std::move(cells), std::move(lines));
    }
    // The notes below the beneficiary, on into the last two rows in smaller type where they need it.
    const int notesRow = row;
    // With 16 rows the loop above leaves row at 8, so the caption sits at row 8 of column 1.
    cells.append(plain({.name = "CaptionGeneralNotes",
                        .left = left + columnWidth,
                        .top = top + kHeaderHeight + notesRow * rowHeight,
                        .width = columnWidth,
                        .height = rowHeight,
                        .pixelSize = pixelSize,
                        .bold = true,
                        .text = QStringLiteral("Notes:")}));
    // The value takes the rows from notesRow + 1 to the grid's end: rows 9 to 15 when there are 16
    // rows.
    TextCell notes = whole(cell({.name = "GeneralNotes",
                                 .left = left + columnWidth,
                                 .top = top + kHeaderHeight + (notesRow + 1) * rowHeight,
                                 .width = columnWidth,
                                 .height = (rows - notesRow - 1) * rowHeight,
                                 .pixelSize = pixelSize,
                                 .text = field("GeneralNotes")}),
                           5);
    // overflowInto names the full-width cell below the grid. That cell is given no text of its
    // own.
    notes.overflowInto = QStringLiteral("GeneralNotesContinued");
    cells.append(notes);
    cells.append(cell({.name = "GeneralNotesContinued",
                       .left = left,
                       .top = notesTop,
                       .width = width,
                       .height = 2 * rowHeight,
                       .pixelSize = pixelSize,
                       .text = {}}));
    return band(BandKind::MasterData, "MasterData1", height, std::move(cells), std::move(lines));
}

ReportLayout sheetOf(QAnyStringView name, QSizeF paper, QList<QRectF> places, int firstPosition)
{
    ReportLayout layout;
    layout.name = name.toString();
    layout.paperSize = paper;
    layout.orientation = QPageLayout::Portrait;
    layout.places = std::move(places);
    // firstPosition is clamped into the list of places: on a 30-place sheet, 45 becomes 29 and a
    // negative value 0. A sheet with no places gives 0.
    layout.firstPlace = std::clamp(firstPosition, 0, std::max(0, int(layout.places.size()) - 1));
    layout.emptyNote = QStringLiteral("No members to print.");
    return layout;
}

// The part of a label printed on, inside the room kept free at its edges.
QRectF printArea(const LabelStock& stock)
{
    // The larger of the stock's markup margin and kLabelPadding comes off every side. A stock with
    // no print area uses the whole label from its top-left corner. For example, a 66.7 × 25.4 mm
    // label with a 1 mm margin gives 63.7 × 22.4 mm from (1.5, 1.5).
    const double pad = std::max(stock.markupMargin, kLabelPadding);
    const QRectF area = stock.printArea.isEmpty() ? QRectF(QPointF(0, 0), stock.labelSize) : stock.printArea;
    return area.adjusted(pad, pad, -pad, -pad);
}

} // namespace

ReportLayout masterListLayout(const QString& subtitle)
{
    return memberList("MasterList", QStringLiteral("Master List of Members"), subtitle);
}

ReportLayout groupedListLayout(const QString& title, const QString& groupCaption, const QString& subtitle)
{
    ReportLayout layout = memberList("GroupedList", title, subtitle);
    // The 10 mm group header lays out, at top 3, the caption from 0 to 26 mm, the group name from
    // 26 to 106 mm (shrinkable to 9 px), and the count from 106 to 166 mm.
    Band header = band(BandKind::GroupHeader, "GroupHeader1", 10,
                       {plain({.name = "GroupCaption",
                               .left = 0,
                               .top = 3,
                               .width = 26,
                               .height = 6,
                               .pixelSize = 14,
                               .bold = true,
                               .text = groupCaption + u':'}),
                        whole(cell({.name = "GroupName",
                                    .left = 26,
                                    .top = 3,
                                    .width = 80,
                                    .height = 6,
                                    .pixelSize = 14,
                                    .bold = true,
                                    .text = field("GroupName")}),
                              9),
                        cell({.name = "GroupCount",
                              .left = 106,
                              .top = 3,
                              .width = 60,
                              .height = 6,
                              .text = "Members: [COUNT(MasterData1)]"})});
    header.groupField = QStringLiteral("GroupName");
    header.keepWithRows = 3;
    // Index 1 places the group header after the page header and before the rows band built by
    // memberList.
    layout.bands.insert(1, header);
    return layout;
}

ReportLayout duesListLayout(int firstYear, int lastYear, const QString& subtitle)
{
    ReportLayout layout = letter("DuesList", QPageLayout::Landscape);
    constexpr double kBox = 16;
    // There is one 16 mm box per year, both ends included: 2021 to 2024 gives four boxes set
    // against the right of the printable width. The address column takes what is left from 74 mm.
    // A years value of 0 or less makes no year headings.
    const int years = lastYear - firstYear + 1;
    const double boxesLeft = layout.printableWidth() - years * kBox;
    QList<TextCell> headings{cell({.name = "HeadingID",
                                   .left = 0,
                                   .top = 15,
                                   .width = 14,
                                   .height = 5,
                                   .pixelSize = 12,
                                   .bold = true,
                                   .text = "ID"}),
                             cell({.name = "HeadingName",
                                   .left = 14,
                                   .top = 15,
                                   .width = 60,
                                   .height = 5,
                                   .pixelSize = 12,
                                   .bold = true,
                                   .text = "Name"}),
                             cell({.name = "HeadingAddress",
                                   .left = 74,
                                   .top = 15,
                                   .width = boxesLeft - 74,
                                   .height = 5,
                                   .pixelSize = 12,
                                   .bold = true,
                                   .text = "Address"})};
    for (int i = 0; i < years; ++i)
        headings.append(plain({.name = QStringLiteral("Year%1").arg(firstYear + i),
                               .left = boxesLeft + i * kBox,
                               .top = 15,
                               .width = kBox,
                               .height = 5,
                               .pixelSize = 12,
                               .bold = true,
                               .alignment = kCentred,
                               .text = QString::number(firstYear + i)}));
    Band header = pageHeader(layout, QStringLiteral("Dues List %1-%2").arg(firstYear).arg(lastYear), subtitle,
                             headings);
    // The address cell ends 2 mm short of the first box (width boxesLeft - 76 from 74). The 7 mm
    // cells sit 0.5 mm down in the 8 mm band that the box rules span.
    Band rows = band(BandKind::MasterData, "MasterData1", 8,
                     {whole(cell({.name = "ID",
                                  .left = 0,
                                  .top = 0.5,
                                  .width = 14,
                                  .height = 7,
                                  .pixelSize = 11,
                                  .alignment = kLeftMiddle,
                                  .text = field("ID")})),
                      whole(cell({.name = "Name",
                                  .left = 14,
                                  .top = 0.5,
                                  .width = 60,
                                  .height = 7,
                                  .pixelSize = 11,
                                  .alignment = kLeftMiddle,
                                  .text = field("Name")})),
                      whole(cell({.name = "AddressLine",
                                  .left = 74,
                                  .top = 0.5,
                                  .width = boxesLeft - 76,
                                  .height = 7,
                                  .pixelSize = 11,
                                  .alignment = kLeftMiddle,
                                  .text = field("AddressLine")}))},
                     ruledBoxes("Box", boxesLeft, 0, kBox, years, 8));
    layout.bands = {header, rows, totalSummary(layout), pageFooter(layout)};
    return layout;
}

ReportLayout dinnerReturnLayout(const QString& subtitle)
{
    ReportLayout layout = letter("DinnerReturns", QPageLayout::Portrait);
    constexpr double kBox = 18;
    const char* const captions[] = {"Returned", "Attending", "Guests", "Paid"};
    // The four 18 mm boxes take the last 72 mm of the printable width, and the address heading
    // fills the space between 52 mm and the boxes.
    const double boxesLeft = layout.printableWidth() - 4 * kBox;
    QList<TextCell> headings{cell({.name = "HeadingName",
                                   .left = 0,
                                   .top = 15,
                                   .width = 52,
                                   .height = 5,
                                   .pixelSize = 12,
                                   .bold = true,
                                   .text = "Name"}),
                             cell({.name = "HeadingAddress",
                                   .left = 52,
                                   .top = 15,
                                   .width = boxesLeft - 52,
                                   .height = 5,
                                   .pixelSize = 12,
                                   .bold = true,
                                   .text = "Address"})};
    for (int i = 0; i < 4; ++i)
        headings.append(cell({.name = QStringLiteral("Heading%1").arg(QString::fromLatin1(captions[i])),
                              .left = boxesLeft + i * kBox,
                              .top = 15,
                              .width = kBox,
                              .height = 5,
                              .pixelSize = 12,
                              .bold = true,
                              .alignment = kCentred,
                              .text = captions[i]}));
    // The row's address cell stops 2 mm before the boxes, as in the dues list.
    Band rows = band(BandKind::MasterData, "MasterData1", 8,
                     {whole(cell({.name = "Name",
                                  .left = 0,
                                  .top = 0.5,
                                  .width = 52,
                                  .height = 7,
                                  .pixelSize = 11,
                                  .alignment = kLeftMiddle,
                                  .text = field("Name")})),
                      whole(cell({.name = "AddressLine",
                                  .left = 52,
                                  .top = 0.5,
                                  .width = boxesLeft - 54,
                                  .height = 7,
                                  .pixelSize = 11,
                                  .alignment = kLeftMiddle,
                                  .text = field("AddressLine")}))},
                     ruledBoxes("Box", boxesLeft, 0, kBox, 4, 8));
    layout.bands = {pageHeader(layout, QStringLiteral("Dinner Return Report"), subtitle, headings), rows,
                    totalSummary(layout), pageFooter(layout)};
    return layout;
}

ReportLayout specialDatesLayout(const QString& subtitle)
{
    ReportLayout layout = letter("SpecialDates", QPageLayout::Portrait);
    // The columns start at 0, 30, 64 and 144 mm and end at 194 mm. Headings and row cells share
    // these edges.
    QList<TextCell> headings{cell({.name = "HeadingDate",
                                   .left = 0,
                                   .top = 15,
                                   .width = 30,
                                   .height = 5,
                                   .pixelSize = 12,
                                   .bold = true,
                                   .text = "Date"}),
                             cell({.name = "HeadingKind",
                                   .left = 30,
                                   .top = 15,
                                   .width = 34,
                                   .height = 5,
                                   .pixelSize = 12,
                                   .bold = true,
                                   .text = "Occasion"}),
                             cell({.name = "HeadingName",
                                   .left = 64,
                                   .top = 15,
                                   .width = 80,
                                   .height = 5,
                                   .pixelSize = 12,
                                   .bold = true,
                                   .text = "Name"}),
                             cell({.name = "HeadingReached",
                                   .left = 144,
                                   .top = 15,
                                   .width = 50,
                                   .height = 5,
                                   .pixelSize = 12,
                                   .bold = true,
                                   .text = "Reaching"})};
    Band rows = band(BandKind::MasterData, "MasterData1", 6,
                     {whole(cell({.name = "EventDate",
                                  .left = 0,
                                  .top = 0.25,
                                  .width = 30,
                                  .height = 5.5,
                                  .pixelSize = 11,
                                  .text = field("EventDate")})),
                      whole(cell({.name = "Kind",
                                  .left = 30,
                                  .top = 0.25,
                                  .width = 34,
                                  .height = 5.5,
                                  .pixelSize = 11,
                                  .text = field("Kind")})),
                      whole(cell({.name = "Name",
                                  .left = 64,
                                  .top = 0.25,
                                  .width = 80,
                                  .height = 5.5,
                                  .pixelSize = 11,
                                  .text = field("Name")})),
                      whole(cell({.name = "Reached",
                                  .left = 144,
                                  .top = 0.25,
                                  .width = 50,
                                  .height = 5.5,
                                  .pixelSize = 11,
                                  .text = field("Reached")}))});
    layout.bands = {pageHeader(layout, QStringLiteral("Members for Special Dates"), subtitle, headings), rows,
                    totalSummary(layout), pageFooter(layout)};
    return layout;
}

ReportLayout addressLabelsLayout(const LabelStock& stock, int firstPosition)
{
    ReportLayout layout = sheetOf("AddressLabels", stock.paperSize, stock.labels, firstPosition);
    const QRectF area = printArea(stock);
    // The address fills the label's print area, vertically centred, and may shrink from 14 px to 9
    // px.
    TextCell address = cell({.name = "AddressBlock",
                             .left = area.left(),
                             .top = area.top(),
                             .width = area.width(),
                             .height = area.height(),
                             .pixelSize = 14,
                             .alignment = kLeftMiddle,
                             .text = field("AddressBlock")});
    // The band is one label high. Each place on the sheet takes one row.
    layout.bands = {
        band(BandKind::MasterData, "MasterData1", stock.labelSize.height(), {fitted(address, 9)})};
    return layout;
}

ReportLayout dataCardLabelsLayout(const LabelStock& stock, int firstPosition)
{
    ReportLayout layout = sheetOf("DataCardLabels", stock.paperSize, stock.labels, firstPosition);
    const QRectF area = printArea(stock);
    // The card is built for the padded print area, so dataCardBand's wide test uses that area's
    // proportions, not the label's.
    layout.bands = {dataCardBand(area.left(), area.top(), area.width(), area.height())};
    return layout;
}

ReportLayout returnCardsLayout()
{
    // Three cards to a portrait letter page, each a third of its height, about 93.13 mm.
    constexpr double kCard = kLetterHeight / 3;
    constexpr double kMark = 8;
    QList<QRectF> places;
    for (int i = 0; i < 3; ++i)
        places.append(QRectF(0, i * kCard, kLetterWidth, kCard));
    ReportLayout layout = sheetOf("ReturnCards", QSizeF(kLetterWidth, kLetterHeight), places, 0);
    // Marks go only at the two inner cut edges, 8 mm long from each side of the page.
    for (int i = 1; i < 3; ++i) {
        layout.pageLines.append(line(QStringLiteral("CutMarkLeft%1").arg(i), 0, i * kCard, kMark));
        layout.pageLines.append(
            line(QStringLiteral("CutMarkRight%1").arg(i), kLetterWidth - kMark, i * kCard, kMark));
    }
    constexpr double kLeftEdge = 15;
    constexpr double kWidth = kLetterWidth - 2 * kLeftEdge;
    QList<TextCell> cells{
        plain({.name = "Association",
               .left = kLeftEdge,
               .top = 8,
               .width = kWidth,
               .height = 7,
               .pixelSize = 18,
               .bold = true,
               .alignment = kCentred,
               .text = AssociationName}),
        plain({.name = "CardTitle",
               .left = kLeftEdge,
               .top = 15,
               .width = kWidth,
               .height = 5,
               .alignment = kCentred,
               .text = QStringLiteral("Dinner Reply Card")}),
        fitted(cell({.name = "AddressBlock",
                     .left = kLeftEdge,
                     .top = 24,
                     .width = 100,
                     .height = 22,
                     .pixelSize = 14,
                     .text = field("AddressBlock")}),
               9),
        cell({.name = "MemberID",
              .left = kLeftEdge + 110,
              .top = 24,
              .width = kWidth - 110,
              .height = 6,
              .bold = true,
              .alignment = Qt::AlignRight | Qt::AlignTop,
              .text = QStringLiteral("Member ID: ") + field("ID")}),
    };
    QList<LineObject> lines;
    // The four arrays are read by index: blank i has its 42 mm caption at (fillLefts[i],
    // fillTops[i]), and its line runs from 42 mm past that to fillLefts[i] + fillWidths[i].
    const char* const blanks[] = {"Attending:", "Guests:", "Amount enclosed: $", "Signature:"};
    // Attending and Guests share the 52 mm row, with Guests starting 95 mm in. The amount and the
    // signature each take a row of their own, 14 mm apart.
    const double fillTops[] = {52, 52, 66, 80};
    const double fillLefts[] = {kLeftEdge, kLeftEdge + 95, kLeftEdge, kLeftEdge};
    const double fillWidths[] = {80, kWidth - 95, 95, kWidth};
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("Fill%1").arg(i + 1);
        cells.append(plain({.name = name,
                            .left = fillLefts[i],
                            .top = fillTops[i],
                            .width = 42,
                            .height = 6,
                            .text = QString::fromLatin1(blanks[i])}));
        // The line lies 5 mm below the caption's top, along the bottom of its 6 mm cell.
        lines.append(
            line(name + QStringLiteral("Line"), fillLefts[i] + 42, fillTops[i] + 5, fillWidths[i] - 42));
    }
    layout.bands = {band(BandKind::MasterData, "MasterData1", kCard, cells, lines)};
    return layout;
}

namespace {

// The requires-expression uses the index-card ids of Sizes when it has them, and otherwise builds
// exact 3 × 5 or 4 × 6 inch sizes with the same names. Sizes is a template parameter so that the
// branch not taken is discarded, not compiled against a QPageSize lacking those ids.
template <typename Sizes = QPageSize> QPageSize indexCard(IndexCard card)
{
    const bool small = card == IndexCard::ThreeByFive;
    if constexpr (requires { Sizes::Index3x5; })
        return QPageSize(small ? Sizes::Index3x5 : Sizes::Index4x6);
    else
        return QPageSize(small ? QSizeF(3, 5) : QSizeF(4, 6), QPageSize::Inch,
                         small ? QStringLiteral("Index Card 3x5") : QStringLiteral("Index Card 4x6"),
                         QPageSize::ExactMatch);
}

} // namespace

QPageSize indexCardPageSize(IndexCard card)
{
    return indexCard(card);
}

ReportLayout dataCardsLayout(IndexCard card)
{
    constexpr double kMargin = 5;
    // Index-card sizes come in portrait, and the layout turns the card to landscape.
    const QSizeF portrait = indexCardPageSize(card).size(QPageSize::Millimeter);
    ReportLayout layout;
    layout.name =
        card == IndexCard::FourBySix ? QStringLiteral("DataCards4x6") : QStringLiteral("DataCards3x5");
    layout.paperSize = portrait;
    layout.orientation = QPageLayout::Landscape;
    layout.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    const QSizeF page = layout.pageSize();
    // The single place is the whole page. The card band starts 5 mm in and is 10 mm narrower and
    // 10 mm lower than the page.
    layout.places = {QRectF(QPointF(0, 0), page)};
    layout.emptyNote = QStringLiteral("No members to print.");
    layout.bands = {dataCardBand(kMargin, kMargin, page.width() - 2 * kMargin, page.height() - 2 * kMargin)};
    return layout;
}

QRectF envelopeWindowOnLetter()
{
    // A #10 envelope (9.5 x 4.125 in) has its window 7/8 in from the left and 1/2 in from the
    // bottom, 4.5 x 1.125 in. The folded third (11/3 in high) rests on the envelope's bottom.
    constexpr double kInch = 25.4;
    // Measured from the page's top, this gives the rectangle from (22.225, 238.125) to (136.525,
    // 266.7) mm.
    return QRectF(0.875 * kInch, kLetterHeight - (0.5 + 1.125) * kInch, 4.5 * kInch, 1.125 * kInch);
}

QRectF addressAreaOnLetter()
{
    // The tri-folded letter (8.5 x 11/3 in) may slide 1 in sideways and ride up 0.46 in in the
    // envelope (9.5 x 4.125 in): the address stays in the part of the page that the window shows in
    // every position, 1/8 in inside its edges as the postal service asks.
    constexpr double kInch = 25.4;
    constexpr double kSideways = (9.5 - 8.5) * kInch;
    constexpr double kRise = (4.125 - 11.0 / 3) * kInch;
    constexpr double kClearance = 0.125 * kInch;
    // Worked through, the window from (22.2, 238.1) to (136.5, 266.7) becomes (25.4, 252.9) to
    // (107.95, 263.5): about 82.6 × 10.6 mm.
    const QRectF window = envelopeWindowOnLetter();
    // Riding up, the letter shows the window lower on its page; sliding right, further left.
    return QRectF(QPointF(window.left() + kClearance, window.top() + kRise + kClearance),
                  QPointF(window.right() - kSideways - kClearance, window.bottom() - kClearance));
}

ReportLayout bottomOfLetterLayout()
{
    // There is a single place covering the whole page, and the data band is as high as the page,
    // so each member gets a page of their own.
    ReportLayout layout = sheetOf("BottomOfLetter", QSizeF(kLetterWidth, kLetterHeight),
                                  {QRectF(0, 0, kLetterWidth, kLetterHeight)}, 0);
    // Fold marks at the thirds, in the left margin.
    for (int i = 1; i < 3; ++i)
        layout.pageLines.append(line(QStringLiteral("FoldMark%1").arg(i), 0, i * kLetterHeight / 3, 6));
    const QRectF area = addressAreaOnLetter();
    TextCell address = cell({.name = "AddressBlock",
                             .left = area.left(),
                             .top = area.top(),
                             .width = area.width(),
                             .height = area.height(),
                             .pixelSize = 14,
                             .text = field("AddressBlock")});
    // The address may shrink from 14 px to 7 px, since the area it must fit in is only about 10.6
    // mm high.
    layout.bands = {band(BandKind::MasterData, "MasterData1", kLetterHeight, {fitted(address, 7)})};
    return layout;
}
