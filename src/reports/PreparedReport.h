#pragma once

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct ReportTable;

// A font as a layout names it; items refer to an entry of the report's font table.
struct ReportFont
{
    QString family;
    int pixelSize = 13; // pixels at 96 dpi, i.e. layout units
    bool bold = false;

    friend bool operator==(const ReportFont&, const ReportFont&) = default;
    // The font to draw or measure with in layout units (pixel size, no hinting, so that widths do not
    // depend on the device).
    QFont toQFont() const;
};

// One thing printed on a page, positioned in millimetres from the paper's top-left corner.
struct PreparedItem
{
    enum class Kind : quint8
    {
        Text,
        Line,
    };

    Kind kind = Kind::Text;
    quint16 font = 0;      // index into the report's font table (text only)
    quint16 object = 0;    // index into the report's object names
    quint16 alignment = 0; // Qt::Alignment (text only)
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0; // a line's thickness
    // The text as printed: the lines that fit the cell, separated by '\n'.
    QString text;

    QRectF rect() const { return QRectF(x, y, width, height); }
    Qt::Alignment textAlignment() const { return Qt::Alignment(alignment); }
};

struct PreparedPage
{
    QSizeF size; // millimetres, as the paper lies
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QList<PreparedItem> items;
};

// An item of a prepared report: its page and its index among that page's items.
struct ReportItemLocation
{
    int page = -1;
    int item = -1;
    bool isValid() const { return page >= 0; }
    friend bool operator==(const ReportItemLocation&, const ReportItemLocation&) = default;
};

// Makes the pages of a report one at a time, when they are asked for, in any order. Safe to call from
// any thread.
class PageSource
{
public:
    virtual ~PageSource() = default;
    // Every page of the report; waits until the last is known.
    virtual int pageCount() const = 0;
    // The pages known so far, and whether they are all; a source whose rows are still arriving
    // knows its first pages before its last.
    virtual int pagesSoFar() const { return pageCount(); }
    virtual bool pageCountKnown() const { return true; }
    // A page's paper and orientation, without making it.
    virtual QSizeF pageSize(int index) const = 0;
    virtual QPageLayout::Orientation orientation(int index) const = 0;
    // Throws the reading's error when the rows the page needs are missing because the reading failed.
    virtual PreparedPage makePage(int index) const = 0;
    // Whether every row has been read (or the reading has stopped), and why it stopped short.
    virtual bool readingFinished() const { return true; }
    virtual std::optional<QString> readingFailure() const { return std::nullopt; }
};

// The pages of one showing of a report. A value: copies are cheap and share their data.
// The pages are either built whole, one by one, or made on demand by a page source and kept while
// they are among the most recently asked for.
class PreparedReport
{
public:
    using Location = ReportItemLocation;

    QString name() const { return m_name; }
    // Every page; while the rows are still being read this waits until the last page is known.
    int pageCount() const;
    // The pages that can be shown now without waiting for the count, and whether that is all of them.
    int pagesSoFar() const;
    bool allPagesKnown() const;
    // The reference stays valid until more than kKeptPages other pages have been asked for; a
    // reader on another thread, or one that keeps a page longer, holds it with pageData().
    const PreparedPage& page(int index) const { return *pageData(index); }
    std::shared_ptr<const PreparedPage> pageData(int index) const;
    static constexpr int kKeptPages = 64;
    // A page's size in millimetres as the paper lies, and its orientation, without making the page.
    QSizeF pageSize(int index) const;
    QPageLayout::Orientation pageOrientation(int index) const;
    // The paper, orientation and zero margins of a page, for printers and PDF writers.
    QPageLayout pageLayout(int index) const;
    // Whether the rows behind the pages are all read, and the error of a reading that failed: such a
    // report is not to be shown, printed or written, not even in part.
    bool readingFinished() const;
    std::optional<QString> readingFailure() const;

    const QList<ReportFont>& fonts() const { return m_fonts; }
    const ReportFont& font(const PreparedItem& item) const { return m_fonts.at(item.font); }
    // The layout object (cell or line) an item was printed from.
    QString objectName(const PreparedItem& item) const { return m_objectNames.at(item.object); }

    // Test-friendly readers.
    QStringList texts(int page) const;
    // The items on the page printed from the named object, in order.
    QList<const PreparedItem*> itemsOf(int page, const QString& objectName) const;
    // The next text item after `from` (in page order, wrapping round) that contains the needle.
    Location findNext(const QString& needle, Location from = {},
                      Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;

    // Building, for the engine.
    void setName(const QString& name) { m_name = name; }
    quint16 addFont(const ReportFont& font);
    quint16 addObjectName(const QString& name);
    PreparedPage& addPage(const QSizeF& size, QPageLayout::Orientation orientation);
    PreparedPage& lastPage() { return *m_pages.last(); }
    // Pages made on demand; replaces any pages added.
    void setPageSource(std::shared_ptr<const PageSource> source);

    // A list's rows and printed columns, to write it as a spreadsheet; null for labels and cards.
    const std::shared_ptr<const ReportTable>& table() const { return m_table; }
    void setTable(std::shared_ptr<const ReportTable> table) { m_table = std::move(table); }

private:
    struct MadePages;

    QString m_name;
    QList<std::shared_ptr<PreparedPage>> m_pages;
    std::shared_ptr<MadePages> m_made;
    QList<ReportFont> m_fonts;
    QStringList m_objectNames;
    std::shared_ptr<const ReportTable> m_table;
};
