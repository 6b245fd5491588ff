/*
 * Serves a report's pages from one of two places: a list of pages built whole, or, once
 * setPageSource has run, a shared MadePages that asks a PageSource for each page when it is
 * wanted. Every reader tests m_made first; when it is null the built list answers, otherwise the
 * source does. Made pages sit in a deque ordered most recent first, guarded by a mutex and cut to
 * kKeptPages. Copies of the report share that deque through the shared_ptr. addPage drops the
 * source and setPageSource clears the list, so one report never mixes the two. Fonts and object
 * names are deduplicated tables that items index with 16-bit numbers.
 */
#include "reports/PreparedReport.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>

struct PreparedReport::MadePages
{
    std::shared_ptr<const PageSource> source;
    // Stays -1 until the count is known. It is filled by setPageSource or lazily by the const
    // readers without taking the mutex, which is why it is atomic.
    std::atomic<int> pageCount = -1; // once known
    std::mutex mutex;
    // Most recently asked for first.
    std::deque<std::pair<int, std::shared_ptr<const PreparedPage>>> kept;
};

int PreparedReport::pageCount() const
{
    if (!m_made)
        return int(m_pages.size());
    // The source's pageCount may wait until the last page is known; its answer is cached so later
    // calls return at once.
    if (m_made->pageCount < 0)
        m_made->pageCount = m_made->source->pageCount();
    return m_made->pageCount;
}

int PreparedReport::pagesSoFar() const
{
    if (!m_made)
        return int(m_pages.size());
    // Once the full count is cached it is the answer; until then the source reports the pages it
    // has so far.
    if (m_made->pageCount >= 0)
        return m_made->pageCount;
    return m_made->source->pagesSoFar();
}

bool PreparedReport::allPagesKnown() const
{
    return !m_made || m_made->pageCount >= 0 || m_made->source->pageCountKnown();
}

std::shared_ptr<const PreparedPage> PreparedReport::pageData(int index) const
{
    if (!m_made)
        return m_pages.at(index);
    // The upper bound can only be checked once the count is cached; before that, an index past the
    // end is left to the source's makePage.
    if (index < 0 || (m_made->pageCount >= 0 && index >= m_made->pageCount))
        throw std::out_of_range("no such page in the report");
    auto& kept = m_made->kept;
    // Must run under the mutex. A hit is moved to the front, so the back of the deque always holds
    // the page asked for least recently.
    const auto find = [&]() -> std::shared_ptr<const PreparedPage> {
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->first == index) {
                auto entry = std::move(*it);
                kept.erase(it);
                kept.push_front(std::move(entry));
                return kept.front().second;
            }
        }
        return nullptr;
    };
    {
        std::lock_guard lock(m_made->mutex);
        if (auto page = find())
            return page;
    }
    // Made outside the lock: a page may wait for its rows, and other pages need not wait for it.
    auto made = std::make_shared<const PreparedPage>(m_made->source->makePage(index));
    std::lock_guard lock(m_made->mutex);
    // Another thread may have made the same page while this one was unlocked; its copy is returned
    // and this one is dropped, so each index appears at most once in the deque.
    if (auto page = find())
        return page;
    kept.emplace_front(index, std::move(made));
    // Evicts from the back: with 64 pages kept, asking for a 65th new page removes the one asked
    // for longest ago.
    while (kept.size() > size_t(kKeptPages))
        kept.pop_back();
    return kept.front().second;
}

bool PreparedReport::readingFinished() const
{
    return !m_made || m_made->source->readingFinished();
}

std::optional<QString> PreparedReport::readingFailure() const
{
    return m_made ? m_made->source->readingFailure() : std::nullopt;
}

QSizeF PreparedReport::pageSize(int index) const
{
    if (!m_made)
        return m_pages.at(index)->size;
    return m_made->source->pageSize(index);
}

QPageLayout::Orientation PreparedReport::pageOrientation(int index) const
{
    if (!m_made)
        return m_pages.at(index)->orientation;
    return m_made->source->orientation(index);
}

void PreparedReport::setPageSource(std::shared_ptr<const PageSource> source)
{
    m_pages.clear();
    m_made = std::make_shared<MadePages>();
    // Caching the count here lets pageData reject indexes past the end from the first call.
    if (source->pageCountKnown())
        m_made->pageCount = source->pageCount();
    m_made->source = std::move(source);
}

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
    const QSizeF size = pageSize(index);
    const QPageLayout::Orientation orientation = pageOrientation(index);
    // QPageSize wants portrait dimensions, but the size is stored as the paper lies; a 297×210
    // landscape page becomes 210×297 with Landscape orientation.
    const QSizeF portrait = orientation == QPageLayout::Landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QStringList PreparedReport::texts(int page) const
{
    QStringList result;
    // Holding the shared_ptr keeps the page alive while it is read, even if other lookups evict it
    // from the deque.
    const std::shared_ptr<const PreparedPage> held = pageData(page);
    for (const PreparedItem& item : held->items)
        if (item.kind == PreparedItem::Kind::Text)
            result.append(item.text);
    return result;
}

QList<const PreparedItem*> PreparedReport::itemsOf(int page, const QString& objectName) const
{
    QList<const PreparedItem*> result;
    for (const PreparedItem& item : this->page(page).items)
        if (m_objectNames.at(item.object) == objectName)
            result.append(&item);
    return result;
}

PreparedReport::Location PreparedReport::findNext(const QString& needle, Location from,
                                                  Qt::CaseSensitivity cs) const
{
    // An empty needle or a report without pages gives an invalid Location.
    if (needle.isEmpty() || pageCount() == 0)
        return {};
    // Start just after `from`; an invalid `from` starts at the first item of the first page.
    int page = from.isValid() ? from.page : 0;
    int item = from.isValid() ? from.item + 1 : 0;
    const int pages = pageCount();
    // One full round over every page, coming back to the start page's items before `item`.
    for (int visited = 0; visited <= pages; ++visited) {
        const std::shared_ptr<const PreparedPage> held = pageData(page);
        const QList<PreparedItem>& items = held->items;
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
    // Indexes are stored as quint16, so a table is capped at 0xFFFF entries. A font already
    // present returns its existing index.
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
    // Same cap and dedup rule as addFont, with names compared exactly.
    if (m_objectNames.size() >= 0xFFFF)
        throw std::length_error("too many objects in one report");
    m_objectNames.append(name);
    return quint16(m_objectNames.size() - 1);
}

PreparedPage& PreparedReport::addPage(const QSizeF& size, QPageLayout::Orientation orientation)
{
    auto page = std::make_shared<PreparedPage>();
    page->size = size;
    page->orientation = orientation;
    // Adding a page leaves on-demand mode. Copies that still hold the old MadePages keep it.
    m_made.reset();
    m_pages.append(std::move(page));
    // The reference stays valid after later appends, because the list holds pointers and each page
    // lives in its own shared_ptr.
    return *m_pages.last();
}
