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
constexpr double kLetterWidth = 215.9;
constexpr double kLetterHeight = 279.4;
// Labels keep at least this much room inside their edges, whatever the maker advises.
constexpr double kLabelPadding = 1.5;

TextCell plain(QAnyStringView name, double left, double top, double width, double height, int pixelSize,
               bool bold, Qt::Alignment alignment, const QString& text)
{
    TextCell c = cell(name, left, top, width, height, pixelSize, bold, alignment, text);
    c.plainText = true;
    return c;
}

TextCell fitted(TextCell c, int minPixelSize)
{
    c.shrinkToFit = true;
    c.minPixelSize = minPixelSize;
    return c;
}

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
    const double width = layout.printableWidth();
    QList<TextCell> cells{plain("Title", 0, 0, width, 7, 18, true, kCentred, title),
                          plain("Subtitle", 0, 8, width, 5, 12, false, kCentred, subtitle)};
    cells.append(std::move(headings));
    return band(BandKind::PageHeader, "PageHeader1", 23, std::move(cells),
                {line("HeaderRule", 0, 21, width)});
}

Band pageFooter(const ReportLayout& layout)
{
    const double width = layout.printableWidth();
    return band(BandKind::PageFooter, "PageFooter1", 6,
                {cell("Date", 0, 0, 40, 5, 12, true, kLeft, "[Date]"),
                 cell("Page", width / 2 - 20, 0, 40, 5, 12, true, kCentred, "Page [Page]")});
}

Band totalSummary(const ReportLayout& layout)
{
    return band(BandKind::ReportSummary, "ReportSummary1", 12,
                {cell("Total", 0, 5, 90, 5, 13, true, kLeft, "TOTAL RECORDS: [COUNT(MasterData1,2)]")},
                {line("SummaryRule", 0, 3, layout.printableWidth())});
}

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

void addMemberColumns(QList<TextCell>& headings, QList<TextCell>& cells)
{
    double left = 0;
    for (const Column& c : MemberColumns) {
        const QString name = QString::fromLatin1(c.field);
        headings.append(cell(QStringLiteral("Heading") + name, left, 15, c.width, 5, 12, true, kLeft,
                             QString::fromLatin1(c.heading)));
        cells.append(cell(name, left, 0.5, c.width, 5, 11, false, kLeft, field(name)));
        left += c.width;
    }
}

ReportLayout memberList(QAnyStringView name, const QString& title, const QString& subtitle)
{
    ReportLayout layout = letter(name, QPageLayout::Landscape);
    QList<TextCell> headings;
    QList<TextCell> cells;
    addMemberColumns(headings, cells);
    layout.bands = {pageHeader(layout, title, subtitle, headings),
                    band(BandKind::MasterData, "MasterData1", 6, cells), totalSummary(layout),
                    pageFooter(layout)};
    return layout;
}

// A grid of empty boxes: one vertical rule at each edge and one rule along the bottom.
QList<LineObject> ruledBoxes(QAnyStringView prefix, double left, double top, double width, int count,
                             double height)
{
    QList<LineObject> lines;
    const QString p = prefix.toString();
    for (int i = 0; i <= count; ++i)
        lines.append(line(p + QString::number(i), left + i * width, top, height, true));
    lines.append(line(p + QStringLiteral("Bottom"), left, top + height, count * width));
    return lines;
}

// Caption and value of one field of the data card.
struct CardField
{
    const char* caption;
    const char* field;
};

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
const CardField BeneficiaryFields[] = {
    {"Last Name:", "BenLast"}, {"First Name:", "BenFirst"}, {"Address:", "BenAddress"}, {"Town:", "BenTown"},
    {"State:", "BenState"},    {"Zip Code:", "BenZip"},     {"Telephone:", "Phone"},
};

// A text's width in millimetres at a size of Arial, as the engine measures it.
double textWidth(const QString& text, int pixelSize, bool bold)
{
    return QFontMetricsF(ReportFont{QStringLiteral("Arial"), pixelSize, bold}.toQFont())
                   .horizontalAdvance(text) *
               kMillimetresPerLayoutUnit +
           2 * kCellPaddingX;
}

double lineHeight(int pixelSize)
{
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
    for (int pixelSize = 13; pixelSize >= 9; --pixelSize) {
        const double headerHeight = lineHeight(pixelSize + 2) + 0.8;
        const double rowHeight = lineHeight(pixelSize);
        const int rows = int((height - headerHeight) / rowHeight + 1e-6);
        // The second column: the member's last fields, the beneficiary, the notes.
        const int firstColumnRows = std::min(rows, kMemberFields);
        if (kMemberFields - firstColumnRows + kBeneficiaryRows + 1 > rows)
            continue;
        const double columnWidth = width / 2;
        double captionWidths[2] = {0, 0};
        for (int i = 0; i < kMemberFields; ++i) {
            double& w = captionWidths[i < firstColumnRows ? 0 : 1];
            w = std::max(w, textWidth(QString::fromLatin1(MemberFields[i].caption), pixelSize, true));
        }
        for (const CardField& f : BeneficiaryFields)
            captionWidths[1] =
                std::max(captionWidths[1], textWidth(QString::fromLatin1(f.caption), pixelSize, true));
        captionWidths[1] = std::max(captionWidths[1], textWidth(QStringLiteral("Notes:"), pixelSize, true));
        const double valueRoom = std::max(textWidth(QStringLiteral("(555) 555-5555"), pixelSize, false),
                                          textWidth(QStringLiteral("28/12/2026"), pixelSize, false));
        if (captionWidths[0] + valueRoom > columnWidth || captionWidths[1] + valueRoom > columnWidth)
            continue;

        QList<TextCell> cells{
            fitted(cell("CardName", left, top, width * 0.65, headerHeight - 0.8, pixelSize + 2, true, kLeft,
                        field("FullName")),
                   9),
            fitted(cell("CardID", left + width * 0.65, top, width * 0.35, headerHeight - 0.8, pixelSize + 2,
                        true, Qt::AlignRight | Qt::AlignTop, QStringLiteral("Member ID: ") + field("ID")),
                   9)};
        QList<LineObject> lines{line("CardRule", left, top + headerHeight - 0.6, width)};
        const auto place = [&](const QString& caption, const QString& object, const QString& value,
                               int column, int row, double valueHeight) {
            const double x = left + column * columnWidth;
            const double y = top + headerHeight + row * rowHeight;
            const double captionWidth = captionWidths[column];
            cells.append(plain(QStringLiteral("Caption") + object, x, y, captionWidth, rowHeight, pixelSize,
                               true, kLeft, caption));
            cells.append(fitted(cell(object, x + captionWidth, y, columnWidth - captionWidth, valueHeight,
                                     pixelSize, false, kLeft, value),
                                9));
        };
        for (int i = 0; i < kMemberFields; ++i) {
            const CardField& f = MemberFields[i];
            const QString name = QString::fromLatin1(f.field);
            place(QString::fromLatin1(f.caption), name, field(name), i < firstColumnRows ? 0 : 1,
                  i < firstColumnRows ? i : i - firstColumnRows, rowHeight);
        }
        int row = kMemberFields - firstColumnRows;
        cells.append(plain("BeneficiaryHeading", left + columnWidth, top + headerHeight + row * rowHeight,
                           columnWidth, rowHeight, pixelSize, true, kLeft, QStringLiteral("Beneficiary")));
        for (const CardField& f : BeneficiaryFields) {
            const QString name = QString::fromLatin1(f.field);
            place(QString::fromLatin1(f.caption), QStringLiteral("Ben") + name, field(name), 1, ++row,
                  rowHeight);
        }
        // The notes take what is left of the second column.
        ++row;
        place(QStringLiteral("Notes:"), QStringLiteral("GeneralNotes"), field("GeneralNotes"), 1, row,
              height - headerHeight - row * rowHeight);
        return band(BandKind::MasterData, "MasterData1", height, std::move(cells), std::move(lines));
    }
    return std::nullopt;
}

// The data card's content inside a rectangle of the given size (millimetres, from its top-left).
Band dataCardBand(double left, double top, double width, double height)
{
    constexpr double kHeaderHeight = 6;
    const bool wide = width / height > 2.0;
    if (wide)
        if (std::optional<Band> card = twoColumnDataCard(left, top, width, height))
            return *card;
    const int columns = wide ? 3 : 2;
    const int rows = wide ? 8 : 15;
    const double rowHeight = (height - kHeaderHeight) / (rows + 2); // two rows for the notes
    const int pixelSize =
        std::clamp(int((rowHeight - 2 * kCellPaddingY) / (1.16 * kMillimetresPerLayoutUnit)), 6, 13);
    const double columnWidth = width / columns;
    const double captionWidth = columnWidth * 0.42;

    QList<TextCell> cells{
        fitted(cell("CardName", left, top, width * 0.7, kHeaderHeight - 1, pixelSize + 2, true, kLeft,
                    field("FullName")),
               7),
        fitted(cell("CardID", left + width * 0.7, top, width * 0.3, kHeaderHeight - 1, pixelSize + 1, true,
                    Qt::AlignRight | Qt::AlignTop, QStringLiteral("Member ID: ") + field("ID")),
               7)};
    QList<LineObject> lines{line("CardRule", left, top + kHeaderHeight - 0.8, width)};
    const auto place = [&](const char* caption, const char* name, int column, int row,
                           const QString& prefix) {
        const double x = left + column * columnWidth;
        const double y = top + kHeaderHeight + row * rowHeight;
        const QString object = prefix + QString::fromLatin1(name);
        cells.append(fitted(plain(QStringLiteral("Caption") + object, x, y, captionWidth, rowHeight,
                                  pixelSize, true, kLeft, QString::fromLatin1(caption)),
                            6));
        cells.append(fitted(cell(object, x + captionWidth, y, columnWidth - captionWidth, rowHeight,
                                 pixelSize, false, kLeft, field(QString::fromLatin1(name))),
                            6));
    };
    int index = 0;
    for (const CardField& f : MemberFields) {
        const int column = wide ? index / rows : 0;
        place(f.caption, f.field, column, index % rows, QString());
        ++index;
    }
    const int benColumn = columns - 1;
    cells.append(plain("BeneficiaryHeading", left + benColumn * columnWidth, top + kHeaderHeight, columnWidth,
                       rowHeight, pixelSize, true, kLeft, QStringLiteral("Beneficiary")));
    int row = 1;
    for (const CardField& f : BeneficiaryFields)
        place(f.caption, f.field, benColumn, row++, QStringLiteral("Ben"));
    const double notesTop = top + kHeaderHeight + rows * rowHeight;
    cells.append(fitted(plain("CaptionGeneralNotes", left, notesTop, captionWidth, rowHeight, pixelSize, true,
                              kLeft, QStringLiteral("Notes:")),
                        6));
    TextCell notes = cell("GeneralNotes", left + captionWidth, notesTop, width - captionWidth, 2 * rowHeight,
                          pixelSize, false, kLeft, field("GeneralNotes"));
    cells.append(notes);
    return band(BandKind::MasterData, "MasterData1", height, std::move(cells), std::move(lines));
}

ReportLayout sheetOf(QAnyStringView name, QSizeF paper, QList<QRectF> places, int firstPosition)
{
    ReportLayout layout;
    layout.name = name.toString();
    layout.paperSize = paper;
    layout.orientation = QPageLayout::Portrait;
    layout.places = std::move(places);
    layout.firstPlace = std::clamp(firstPosition, 0, std::max(0, int(layout.places.size()) - 1));
    layout.emptyNote = QStringLiteral("No members to print.");
    return layout;
}

double labelPadding(const LabelStock& stock)
{
    return std::max(stock.markupMargin, kLabelPadding);
}

} // namespace

ReportLayout masterListLayout(const QString& subtitle)
{
    return memberList("MasterList", QStringLiteral("Master List of Members"), subtitle);
}

ReportLayout groupedListLayout(const QString& title, const QString& groupCaption, const QString& subtitle)
{
    ReportLayout layout = memberList("GroupedList", title, subtitle);
    Band header =
        band(BandKind::GroupHeader, "GroupHeader1", 10,
             {plain("GroupCaption", 0, 3, 26, 6, 14, true, kLeft, groupCaption + u':'),
              cell("GroupName", 26, 3, 80, 6, 14, true, kLeft, field("GroupName")),
              cell("GroupCount", 106, 3, 60, 6, 13, false, kLeft, "Members: [COUNT(MasterData1)]")});
    header.groupField = QStringLiteral("GroupName");
    header.keepWithRows = 3;
    layout.bands.insert(1, header);
    return layout;
}

ReportLayout duesListLayout(int firstYear, int lastYear, const QString& subtitle)
{
    ReportLayout layout = letter("DuesList", QPageLayout::Landscape);
    constexpr double kBox = 16;
    const int years = lastYear - firstYear + 1;
    const double boxesLeft = layout.printableWidth() - years * kBox;
    QList<TextCell> headings{cell("HeadingID", 0, 15, 14, 5, 12, true, kLeft, "ID"),
                             cell("HeadingName", 14, 15, 60, 5, 12, true, kLeft, "Name"),
                             cell("HeadingAddress", 74, 15, boxesLeft - 74, 5, 12, true, kLeft, "Address")};
    for (int i = 0; i < years; ++i)
        headings.append(plain(QStringLiteral("Year%1").arg(firstYear + i), boxesLeft + i * kBox, 15, kBox, 5,
                              12, true, kCentred, QString::number(firstYear + i)));
    Band header = pageHeader(layout, QStringLiteral("Dues List %1-%2").arg(firstYear).arg(lastYear), subtitle,
                             headings);
    Band rows =
        band(BandKind::MasterData, "MasterData1", 8,
             {cell("ID", 0, 1.5, 14, 5, 11, false, kLeft, field("ID")),
              cell("Name", 14, 1.5, 60, 5, 11, false, kLeft, field("Name")),
              cell("AddressLine", 74, 1.5, boxesLeft - 76, 5, 11, false, kLeft, field("AddressLine"))},
             ruledBoxes("Box", boxesLeft, 0, kBox, years, 8));
    layout.bands = {header, rows, totalSummary(layout), pageFooter(layout)};
    return layout;
}

ReportLayout dinnerReturnLayout(const QString& subtitle)
{
    ReportLayout layout = letter("DinnerReturns", QPageLayout::Portrait);
    constexpr double kBox = 18;
    const char* const captions[] = {"Returned", "Attending", "Guests", "Paid"};
    const double boxesLeft = layout.printableWidth() - 4 * kBox;
    QList<TextCell> headings{cell("HeadingName", 0, 15, 52, 5, 12, true, kLeft, "Name"),
                             cell("HeadingAddress", 52, 15, boxesLeft - 52, 5, 12, true, kLeft, "Address")};
    for (int i = 0; i < 4; ++i)
        headings.append(cell(QStringLiteral("Heading%1").arg(QString::fromLatin1(captions[i])),
                             boxesLeft + i * kBox, 15, kBox, 5, 12, true, kCentred, captions[i]));
    Band rows =
        band(BandKind::MasterData, "MasterData1", 8,
             {cell("Name", 0, 1.5, 52, 5, 11, false, kLeft, field("Name")),
              cell("AddressLine", 52, 1.5, boxesLeft - 54, 5, 11, false, kLeft, field("AddressLine"))},
             ruledBoxes("Box", boxesLeft, 0, kBox, 4, 8));
    layout.bands = {pageHeader(layout, QStringLiteral("Dinner Return Report"), subtitle, headings), rows,
                    totalSummary(layout), pageFooter(layout)};
    return layout;
}

ReportLayout specialDatesLayout(const QString& subtitle)
{
    ReportLayout layout = letter("SpecialDates", QPageLayout::Portrait);
    QList<TextCell> headings{cell("HeadingDate", 0, 15, 30, 5, 12, true, kLeft, "Date"),
                             cell("HeadingKind", 30, 15, 34, 5, 12, true, kLeft, "Occasion"),
                             cell("HeadingName", 64, 15, 80, 5, 12, true, kLeft, "Name"),
                             cell("HeadingReached", 144, 15, 50, 5, 12, true, kLeft, "Reaching")};
    Band rows = band(BandKind::MasterData, "MasterData1", 6,
                     {cell("EventDate", 0, 0.5, 30, 5, 11, false, kLeft, field("EventDate")),
                      cell("Kind", 30, 0.5, 34, 5, 11, false, kLeft, field("Kind")),
                      cell("Name", 64, 0.5, 80, 5, 11, false, kLeft, field("Name")),
                      cell("Reached", 144, 0.5, 50, 5, 11, false, kLeft, field("Reached"))});
    layout.bands = {pageHeader(layout, QStringLiteral("Members for Special Dates"), subtitle, headings), rows,
                    totalSummary(layout), pageFooter(layout)};
    return layout;
}

ReportLayout addressLabelsLayout(const LabelStock& stock, int firstPosition)
{
    ReportLayout layout = sheetOf("AddressLabels", stock.paperSize, stock.labels, firstPosition);
    const double pad = labelPadding(stock);
    const QSizeF size = stock.labelSize;
    TextCell address = cell("AddressBlock", pad, pad, size.width() - 2 * pad, size.height() - 2 * pad, 14,
                            false, kLeftMiddle, field("AddressBlock"));
    layout.bands = {band(BandKind::MasterData, "MasterData1", size.height(), {fitted(address, 9)})};
    return layout;
}

ReportLayout dataCardLabelsLayout(const LabelStock& stock, int firstPosition)
{
    ReportLayout layout = sheetOf("DataCardLabels", stock.paperSize, stock.labels, firstPosition);
    const double pad = labelPadding(stock);
    layout.bands = {
        dataCardBand(pad, pad, stock.labelSize.width() - 2 * pad, stock.labelSize.height() - 2 * pad)};
    return layout;
}

ReportLayout returnCardsLayout()
{
    constexpr double kCard = kLetterHeight / 3;
    constexpr double kMark = 8;
    QList<QRectF> places;
    for (int i = 0; i < 3; ++i)
        places.append(QRectF(0, i * kCard, kLetterWidth, kCard));
    ReportLayout layout = sheetOf("ReturnCards", QSizeF(kLetterWidth, kLetterHeight), places, 0);
    for (int i = 1; i < 3; ++i) {
        layout.pageLines.append(line(QStringLiteral("CutMarkLeft%1").arg(i), 0, i * kCard, kMark));
        layout.pageLines.append(
            line(QStringLiteral("CutMarkRight%1").arg(i), kLetterWidth - kMark, i * kCard, kMark));
    }
    constexpr double kLeftEdge = 15;
    constexpr double kWidth = kLetterWidth - 2 * kLeftEdge;
    QList<TextCell> cells{
        plain("Association", kLeftEdge, 8, kWidth, 7, 18, true, kCentred, AssociationName),
        plain("CardTitle", kLeftEdge, 15, kWidth, 5, 13, false, kCentred,
              QStringLiteral("Dinner Reply Card")),
        fitted(cell("AddressBlock", kLeftEdge, 24, 100, 22, 14, false, kLeft, field("AddressBlock")), 9),
        cell("MemberID", kLeftEdge + 110, 24, kWidth - 110, 6, 13, true, Qt::AlignRight | Qt::AlignTop,
             QStringLiteral("Member ID: ") + field("ID")),
    };
    QList<LineObject> lines;
    const char* const blanks[] = {"Attending:", "Guests:", "Amount enclosed: $", "Signature:"};
    const double fillTops[] = {52, 52, 66, 80};
    const double fillLefts[] = {kLeftEdge, kLeftEdge + 95, kLeftEdge, kLeftEdge};
    const double fillWidths[] = {80, kWidth - 95, 95, kWidth};
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("Fill%1").arg(i + 1);
        cells.append(
            plain(name, fillLefts[i], fillTops[i], 42, 6, 13, false, kLeft, QString::fromLatin1(blanks[i])));
        lines.append(
            line(name + QStringLiteral("Line"), fillLefts[i] + 42, fillTops[i] + 5, fillWidths[i] - 42));
    }
    layout.bands = {band(BandKind::MasterData, "MasterData1", kCard, cells, lines)};
    return layout;
}

namespace {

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
    const QSizeF portrait = indexCardPageSize(card).size(QPageSize::Millimeter);
    ReportLayout layout;
    layout.name =
        card == IndexCard::FourBySix ? QStringLiteral("DataCards4x6") : QStringLiteral("DataCards3x5");
    layout.paperSize = portrait;
    layout.orientation = QPageLayout::Landscape;
    layout.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    const QSizeF page = layout.pageSize();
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
    return QRectF(0.875 * kInch, kLetterHeight - (0.5 + 1.125) * kInch, 4.5 * kInch, 1.125 * kInch);
}

ReportLayout bottomOfLetterLayout()
{
    ReportLayout layout = sheetOf("BottomOfLetter", QSizeF(kLetterWidth, kLetterHeight),
                                  {QRectF(0, 0, kLetterWidth, kLetterHeight)}, 0);
    // Fold marks at the thirds, in the left margin.
    for (int i = 1; i < 3; ++i)
        layout.pageLines.append(line(QStringLiteral("FoldMark%1").arg(i), 0, i * kLetterHeight / 3, 6));
    // A little inside the window, so that the letter may slide in the envelope.
    const QRectF window = envelopeWindowOnLetter().adjusted(4, 2, -4, -2);
    TextCell address = cell("AddressBlock", window.left(), window.top(), window.width(), window.height(), 14,
                            false, kLeftMiddle, field("AddressBlock"));
    layout.bands = {band(BandKind::MasterData, "MasterData1", kLetterHeight, {fitted(address, 9)})};
    return layout;
}
