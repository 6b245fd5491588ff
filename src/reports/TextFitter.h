#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <array>

// Fits texts into cells of one font: word wrap at a width, and no more lines than the cell holds.
// Measuring a text shapes it, which is slow when a report has many thousand cells; most texts are
// far shorter or far longer than their cell, and a sum of cached character widths settles those.
// Only a text close to the width is measured exactly, so the result is the same as measuring all.
class TextFitter
{
public:
    explicit TextFitter(const QFont& font);

    const QFontMetricsF& metrics() const { return m_metrics; }

    // Breaks the text into lines no wider than `width` (at blanks; a word wider than the width is
    // broken between characters; line breaks in the text are kept) and keeps the first `maxLines`,
    // joined by '\n'. When more is left (blanks and line breaks at the end do not count), the last line
    // kept ends in an ellipsis, so that a cut never passes unseen; `whole` tells whether all of the
    // text was kept.
    QString fit(const QString& text, qreal width, int maxLines, bool* whole = nullptr);

    // The same lines as fit() without the ellipsis, and in `rest` what is left over from the first line
    // not kept on (empty when everything was kept).
    QString fitWithRest(const QString& text, qreal width, int maxLines, QString& rest);

    // The line shortened as far as needed for an ellipsis after it to fit the width.
    QString withEllipsis(const QString& line, qreal width);

    // How many lines of this font fit into a height (at least one: a cell never shows nothing).
    int linesFitting(qreal height) const;

    // Whether text.mid(from, length) is no wider than `width`.
    bool fits(const QString& text, qsizetype from, qsizetype length, qreal width);

private:
    qreal characterWidth(QChar ch);
    // Appends the paragraph's lines up to `maxLines` in all; `starts`, if given, receives where each
    // line appended starts in the paragraph.
    void wrapParagraph(const QString& paragraph, qreal width, int maxLines, QStringList& lines,
                       QList<qsizetype>* starts = nullptr);

    QFontMetricsF m_metrics;
    std::array<qreal, 256> m_latin1{};
    QHash<char16_t, qreal> m_other;
};
