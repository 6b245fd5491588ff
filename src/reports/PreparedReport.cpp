#include "reports/PreparedReport.h"

#include <stdexcept>

QFont ReportFont::toQFont() const
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPageLayout PreparedReport::pageLayout(int index) const
{
    const PreparedPage& p = m_pages.at(index);
    const QSizeF portrait = p.orientation == QPageLayout::Landscape ? p.size.transposed() : p.size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       p.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QStringList PreparedReport::texts(int page) const
{
    QStringList result;
    for (const PreparedItem& item : m_pages.at(page).items)
        if (item.kind == PreparedItem::Kind::Text)
            result.append(item.text);
    return result;
}

QList<const PreparedItem*> PreparedReport::itemsOf(int page, const QString& objectName) const
{
    QList<const PreparedItem*> result;
    for (const PreparedItem& item : m_pages.at(page).items)
        if (m_objectNames.at(item.object) == objectName)
            result.append(&item);
    return result;
}

PreparedReport::Location PreparedReport::findNext(const QString& needle, Location from,
                                                  Qt::CaseSensitivity cs) const
{
    if (needle.isEmpty() || m_pages.isEmpty())
        return {};
    // Start just after `from`; an invalid `from` starts at the first item of the first page.
    int page = from.isValid() ? from.page : 0;
    int item = from.isValid() ? from.item + 1 : 0;
    const int pages = int(m_pages.size());
    // One full round over every page, coming back to the start page's items before `item`.
    for (int visited = 0; visited <= pages; ++visited) {
        const QList<PreparedItem>& items = m_pages.at(page).items;
        for (; item < items.size(); ++item) {
            const PreparedItem& candidate = items.at(item);
            if (candidate.kind == PreparedItem::Kind::Text && candidate.text.contains(needle, cs))
                return {page, item};
        }
        page = (page + 1) % pages;
        item = 0;
    }
    return {};
}

quint16 PreparedReport::addFont(const ReportFont& font)
{
    const qsizetype index = m_fonts.indexOf(font);
    if (index >= 0)
        return quint16(index);
    if (m_fonts.size() >= 0xFFFF)
        throw std::length_error("too many fonts in one report");
    m_fonts.append(font);
    return quint16(m_fonts.size() - 1);
}

quint16 PreparedReport::addObjectName(const QString& name)
{
    const qsizetype index = m_objectNames.indexOf(name);
    if (index >= 0)
        return quint16(index);
    if (m_objectNames.size() >= 0xFFFF)
        throw std::length_error("too many objects in one report");
    m_objectNames.append(name);
    return quint16(m_objectNames.size() - 1);
}

PreparedPage& PreparedReport::addPage(const QSizeF& size, QPageLayout::Orientation orientation)
{
    PreparedPage page;
    page.size = size;
    page.orientation = orientation;
    m_pages.append(std::move(page));
    return m_pages.last();
}
