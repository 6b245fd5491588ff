#include "reports/TextFitter.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kEpsilon = 1e-6;
// Kerning and shaping move a text's width away from the sum of its characters' widths by far less
// than this; within it, the text is measured exactly.
constexpr qreal kRelativeSlack = 0.1;
constexpr qreal kAbsoluteSlack = 2.0;

} // namespace

TextFitter::TextFitter(const QFont& font) : m_metrics(font)
{
    // Measured when first needed: a cell that shrinks has a fitter at each of its sizes, most never used.
    m_latin1.fill(-1);
}

qreal TextFitter::characterWidth(QChar ch)
{
    if (ch.unicode() < 256) {
        qreal& width = m_latin1[ch.unicode()];
        if (width < 0)
            width = m_metrics.horizontalAdvance(ch);
        return width;
    }
    auto it = m_other.constFind(ch.unicode());
    if (it == m_other.constEnd())
        it = m_other.insert(ch.unicode(), m_metrics.horizontalAdvance(ch));
    return *it;
}

bool TextFitter::fits(const QString& text, qsizetype from, qsizetype length, qreal width)
{
    qreal estimate = 0;
    for (qsizetype i = from; i < from + length; ++i) {
        const QChar ch = text.at(i);
        // Combining marks and surrogate pairs do not add up character by character.
        if (ch.isSurrogate() || ch.isMark())
            return m_metrics.horizontalAdvance(text.mid(from, length)) <= width + kEpsilon;
        estimate += characterWidth(ch);
    }
    const qreal slack = estimate * kRelativeSlack + kAbsoluteSlack;
    if (estimate + slack <= width)
        return true;
    if (estimate - slack > width)
        return false;
    return m_metrics.horizontalAdvance(text.mid(from, length)) <= width + kEpsilon;
}

int TextFitter::linesFitting(qreal height) const
{
    const qreal lineHeight = m_metrics.height();
    if (height < lineHeight)
        return 1;
    return 1 + int(std::floor((height - lineHeight) / m_metrics.lineSpacing() + kEpsilon));
}

QString TextFitter::fit(const QString& text, qreal width, int maxLines, bool* whole)
{
    if (whole)
        *whole = true;
    if (text.isEmpty())
        return text;
    const bool multiline = text.contains(u'\n') || text.contains(u'\r');
    if (!multiline && fits(text, 0, text.size(), width))
        return text;

    // Blanks and line breaks at the end show nothing, so dropping them cuts nothing.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // One line more than is kept tells whether anything is left over.
    const int wanted = std::max(1, maxLines);
    QStringList lines;
    for (const QString& paragraph : text.first(end).split(lineBreak)) {
        if (lines.size() > wanted)
            break;
        wrapParagraph(paragraph, width, wanted + 1, lines);
    }
    if (lines.size() <= wanted)
        return lines.join(u'\n');
    if (whole)
        *whole = false;
    lines.resize(wanted);
    lines.last() = withEllipsis(lines.last(), width);
    return lines.join(u'\n');
}

QString TextFitter::withEllipsis(const QString& line, qreal width)
{
    const QString ellipsis(QChar(0x2026));
    QString kept = line;
    while (!kept.isEmpty() && !fits(kept + ellipsis, 0, kept.size() + 1, width))
        kept.chop(kept.size() > 1 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
    while (kept.endsWith(u' '))
        kept.chop(1);
    return kept + ellipsis;
}

QString TextFitter::fitWithRest(const QString& text, qreal width, int maxLines, QString& rest)
{
    rest.clear();
    const int wanted = std::max(1, maxLines);
    QStringList lines;
    QList<qsizetype> starts; // of each line in the text
    qsizetype from = 0;
    while (from <= text.size() && lines.size() <= wanted) {
        qsizetype end = from;
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        QList<qsizetype> paragraphStarts;
        wrapParagraph(text.mid(from, end - from), width, wanted + 1, lines, &paragraphStarts);
        for (const qsizetype start : paragraphStarts)
            starts.append(from + start);
        from = end + (end + 1 < text.size() && text.at(end) == u'\r' && text.at(end + 1) == u'\n' ? 2 : 1);
    }
    if (lines.size() > wanted) {
        rest = text.mid(starts.at(wanted));
        if (rest.trimmed().isEmpty())
            rest.clear();
        lines.resize(wanted);
    }
    return lines.join(u'\n');
}

void TextFitter::wrapParagraph(const QString& paragraph, qreal width, int maxLines, QStringList& lines,
                               QList<qsizetype>* starts)
{
    const qsizetype size = paragraph.size();
    if (size == 0) {
        if (starts)
            starts->append(0);
        lines.append(QString());
        return;
    }
    qsizetype pos = 0;
    while (pos < size && lines.size() < maxLines) {
        if (starts)
            starts->append(pos);
        if (fits(paragraph, pos, size - pos, width)) {
            lines.append(paragraph.mid(pos));
            return;
        }
        // The longest run of whole words that fits, blanks at its end not counted.
        qsizetype end = -1;
        for (qsizetype space = paragraph.indexOf(u' ', pos); space >= 0;
             space = paragraph.indexOf(u' ', space + 1)) {
            qsizetype wordEnd = space;
            while (wordEnd > pos && paragraph.at(wordEnd - 1) == u' ')
                --wordEnd;
            if (wordEnd == pos || wordEnd <= end)
                continue;
            if (!fits(paragraph, pos, wordEnd - pos, width))
                break;
            end = wordEnd;
        }
        if (end < 0) {
            // The first word alone is too wide: as many of its characters as fit, at least one.
            qsizetype low = 1;
            qsizetype high = size - pos;
            while (low < high) {
                const qsizetype mid = (low + high + 1) / 2;
                if (fits(paragraph, pos, mid, width))
                    low = mid;
                else
                    high = mid - 1;
            }
            end = pos + low;
        }
        lines.append(paragraph.mid(pos, end - pos));
        pos = end;
        while (pos < size && paragraph.at(pos) == u' ')
            ++pos;
    }
}
