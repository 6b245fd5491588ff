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
    // joined by '\n'.
    QString fit(const QString& text, qreal width, int maxLines);

    // How many lines of this font fit into a height (at least one: a cell never shows nothing).
    int linesFitting(qreal height) const;

    // Whether text.mid(from, length) is no wider than `width`.
    bool fits(const QString& text, qsizetype from, qsizetype length, qreal width);

private:
    qreal characterWidth(QChar ch);
    void wrapParagraph(const QString& paragraph, qreal width, int maxLines, QStringList& lines);

    QFontMetricsF m_metrics;
    std::array<qreal, 256> m_latin1{};
    QHash<char16_t, qreal> m_other;
};
