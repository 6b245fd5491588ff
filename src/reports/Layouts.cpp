/*
 * Builds the three printed lists as fixed layouts in code. Each layout is a named page in portrait
 * or landscape holding a list of bands: a page header with the title and column headings, a master
 * data band repeated per row with cells bound to fields of the data source, an optional summary,
 * and a page footer. The local helpers fill `TextCell`, `Band` and `ReportLayout` from positional
 * arguments, with positions in millimetres from each band's top-left corner.
 */
#include "reports/Layouts.h"

#include <QAnyStringView>

namespace {

constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;

// The arguments follow the `TextCell` fields in order: name, box, pixel size, weight, alignment
// and the literal or expression text.
TextCell cell(QAnyStringView name, double left, double top, double width, double height, int pixelSize,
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

QString field(QAnyStringView name)
{
    // `field("Zip")` gives `[frxDBDataset1."Zip"]`.
    return QStringLiteral("[frxDBDataset1.\"%1\"]").arg(name.toString());
}

// Gives a band without lines; callers attach lines afterwards.
Band band(BandKind kind, const QString& name, double height, QList<TextCell> cells)
{
    Band b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    b.cells = std::move(cells);
    return b;
}

// Sets only the name and orientation; every other page setting stays at `ReportLayout`'s defaults.
ReportLayout letter(const QString& name, QPageLayout::Orientation orientation)
{
    ReportLayout layout;
    layout.name = name;
    layout.orientation = orientation;
    return layout;
}

} // namespace

// A list of member names and certificate numbers, three columns across a portrait page.
ReportLayout frxDuplicatesLayout()
{
    // Named so each `cell` call reads as bold rather than a bare true.
    constexpr bool bold = true;
    ReportLayout layout = letter(QStringLiteral("frxDuplicates"), QPageLayout::Portrait);
    // The band order matters: the line below reaches the certificate cell as band 1, cell 0.
    layout.bands = {
        band(
            BandKind::PageHeader, QStringLiteral("PageHeader1"), 26,
            {
                cell("Memo1", 3, 2, 189, 5, 16, bold, kCentred, "Members with Duplicate Certificate Numbers"),
                cell("Memo2", 7, 17, 25, 5, 13, bold, kCentred, "Certificate"),
                cell("Memo3", 57, 17, 25, 5, 13, bold, kCentred, "First Name"),
                cell("Memo4", 111, 17, 25, 5, 13, bold, kCentred, "Last Name"),
            }),
        band(BandKind::MasterData, QStringLiteral("MasterData1"), 8,
             {
                 cell("frxDBDataset1certificate", 6, 1, 32, 5, 13, bold, kCentred, field("certificate")),
                 cell("frxDBDataset1firstname", 43, 1, 53, 5, 13, bold, kCentred, field("firstname")),
                 cell("frxDBDataset1lastname", 98, 1, 53, 5, 13, bold, kCentred, field("lastname")),
             }),
        band(BandKind::PageFooter, QStringLiteral("PageFooter1"), 6,
             {
                 cell("Date", 149, 0, 42, 5, 16, bold, kCentred, "[Date]"),
             }),
    };
    // These cells are expressions rather than bound fields: a member without a number shows 0.
    layout.bands[1].cells[0].emptyNumberPrintsZero = true;
    return layout;
}

ReportLayout frxNonMembersLayout()
{
    constexpr bool bold = true;
    constexpr bool regular = false;
    // Landscape, so the title runs 253 wide and the seven columns extend to about 230.
    ReportLayout layout = letter(QStringLiteral("frxNonMembers"), QPageLayout::Landscape);
    layout.bands = {
        band(BandKind::PageHeader, QStringLiteral("PageHeader1"), 38,
             {
                 cell("Memo1", 5, 8, 253, 5, 16, bold, kCentred,
                      "NON-MEMBERS (Belong to another Corvane or Honorary)"),
                 cell("Memo2", 3, 31, 60, 5, 12, bold, kCentred, "Name"),
                 cell("Memo3", 66, 31, 38, 5, 12, bold, kCentred, "Address"),
                 cell("Memo4", 108, 31, 38, 5, 12, bold, kCentred, "Town / State / Zip Code"),
                 cell("Memo5", 187, 31, 38, 5, 12, bold, kCentred, "Company"),
             }),
        band(BandKind::MasterData, QStringLiteral("MasterData1"), 9,
             {
                 cell("frxDBDataset1Last", 1, 1, 31, 5, 11, regular, kCentred, field("Last")),
                 cell("frxDBDataset1First", 36, 1, 27, 5, 11, regular, kCentred, field("First")),
                 cell("frxDBDataset1Address", 67, 1, 39, 5, 11, regular, kCentred, field("Address")),
                 cell("frxDBDataset1Town", 108, 1, 27, 5, 11, regular, kCentred, field("Town")),
                 cell("frxDBDataset1State", 138, 1, 21, 5, 11, regular, kCentred, field("State")),
                 cell("frxDBDataset1Zip", 162, 1, 13, 5, 11, regular, kCentred, field("Zip")),
                 cell("frxDBDataset1Company", 181, 1, 49, 5, 11, regular, kCentred, field("Company")),
             }),
        band(BandKind::PageFooter, QStringLiteral("PageFooter1"), 6,
             {
                 cell("Page", 112, 0, 21, 5, 12, bold, kCentred, "Page [Page]"),
                 cell("Date", 234, 0, 21, 5, 12, bold, kCentred, "[Date]"),
             }),
    };
    return layout;
}

ReportLayout frxDeletedLayout()
{
    constexpr bool bold = true;
    constexpr bool regular = false;
    ReportLayout layout = letter(QStringLiteral("frxDeleted"), QPageLayout::Landscape);
    // Built apart from the list so that its rule can be attached before the band is placed.
    Band summary =
        band(BandKind::ReportSummary, QStringLiteral("ReportSummary1"), 12,
             {
                 cell("Memo6", 97, 5, 53, 5, 13, bold, kLeft, "TOTAL RECORDS: [COUNT(MasterData1,2)]"),
             });
    // A rule from left 4 across 252, at top 3, just above the total, which starts at top 5.
    LineObject rule;
    rule.name = QStringLiteral("Line1");
    rule.left = 4;
    rule.top = 3;
    rule.width = 252;
    summary.lines = {rule};

    // Bands are listed as header, rows, summary and footer, with the summary after the rows.
    layout.bands = {
        band(BandKind::PageHeader, QStringLiteral("PageHeader1"), 17,
             {
                 cell("Memo1", 5, 1, 253, 5, 16, bold, kCentred,
                      "DELETED MEMBERS (Belong to another Corvane or Honorary)"),
                 cell("Memo2", 1, 11, 10, 5, 13, bold, kCentred, "ID"),
                 cell("Memo3", 29, 11, 76, 5, 13, bold, kCentred, "NAME"),
                 cell("Memo4", 112, 11, 76, 5, 13, bold, kCentred, "REASON"),
                 cell("Memo5", 194, 11, 63, 5, 13, bold, kCentred, "DATE REMOVED"),
             }),
        band(BandKind::MasterData, QStringLiteral("MasterData1"), 9,
             {
                 cell("frxDBDataset1id", 1, 2, 18, 5, 13, regular, kLeft, field("id")),
                 cell("frxDBDataset1firstname", 22, 2, 44, 5, 13, regular, kLeft, field("firstname")),
                 cell("frxDBDataset1Lastname", 68, 2, 42, 5, 13, regular, kLeft, field("Lastname")),
                 cell("frxDBDataset1Reason", 112, 2, 82, 5, 13, regular, kLeft, field("Reason")),
                 cell("frxDBDataset1DateDeleted", 202, 2, 51, 5, 13, regular, kLeft, field("DateDeleted")),
             }),
        summary,
        band(BandKind::PageFooter, QStringLiteral("PageFooter1"), 6,
             {
                 cell("Time", 1, 0, 28, 5, 13, bold, kLeft, "[Time]"),
                 cell("Page", 115, 0, 21, 5, 13, bold, kLeft, "[Page]"),
                 cell("Date", 238, 0, 21, 5, 13, bold, kLeft, "[Date]"),
             }),
    };
    return layout;
}
