#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// A sheet of labels as a maker sells it: the paper and the place of every label on it, in
// millimetres from the paper's top-left corner, in the order a person counts them (row by row,
// left to right).
struct LabelStock
{
    QString brand;
    QString part;
    QString description;
    QSizeF paperSize; // portrait
    QSizeF labelSize;
    double markupMargin = 0; // the room the maker advises to keep free inside each label
    // Where a label is printed, from its top-left corner: the whole of a rectangular label; the
    // rectangle inscribed in a round or oval one; on a disc, the widest band above its hole.
    QRectF printArea;
    QList<QRectF> labels;

    // "Avery 5160": the name a user chooses a stock by.
    QString name() const { return brand + u' ' + part; }
};

// The label stocks of the templates that gLabels installs (one XML file per maker and region), of
// every shape: rectangles, rounds, ovals and discs.
class LabelStockCatalog
{
public:
    // Reads every "*-templates.xml" in the folder; a folder without templates gives an empty catalogue.
    explicit LabelStockCatalog(const QString& folder);

    // The first of the folders where a gLabels package installs its templates, or empty.
    static QString installedFolder();
    // The catalogue of the installed templates, read once.
    static const LabelStockCatalog& installed();

    bool isEmpty() const { return m_stocks.isEmpty(); }
    // Brand and part compared without regard to case or repeated blanks.
    std::optional<LabelStock> find(const QString& name) const;
    QStringList names() const;
    const QList<LabelStock>& stocks() const { return m_stocks; }

private:
    QList<LabelStock> m_stocks;
};

inline const QString DefaultAddressLabelStock = QStringLiteral("Avery 5160");
inline const QString DefaultDataCardLabelStock = QStringLiteral("Avery 5163");
