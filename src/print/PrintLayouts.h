#pragma once

#include "reports/LabelStock.h"
#include "reports/ReportLayout.h"

#include <QPageSize>

#include <QDate>

// The layouts of the print options. Each reads its rows as "frxDBDataset1" with the fields of
// MemberSource (members) or of the special dates; the
// subtitle under the title names the company chosen or the dates covered.

inline const QString AssociationName = QStringLiteral("Ostrin FC Corvane");

// Every member: ID, name, address, town, state, ZIP, company, status and date joined (landscape).
ReportLayout masterListLayout(const QString& subtitle);
// The same columns in groups of one field ("Company" or "Status"), each group headed by its value
// and its number of members.
ReportLayout groupedListLayout(const QString& title, const QString& groupCaption, const QString& subtitle);
// Members with an empty ruled box for each year from `firstYear` to `lastYear` (landscape).
ReportLayout duesListLayout(int firstYear, int lastYear, const QString& subtitle);
// Name and address with empty ruled columns "Returned", "Attending", "Guests", "Paid".
ReportLayout dinnerReturnLayout(const QString& subtitle);
// Fields EventDate, Kind, Name, Reached.
ReportLayout specialDatesLayout(const QString& subtitle);

// One address block per label of the stock, from the label at `firstPosition` (counted from 0).
ReportLayout addressLabelsLayout(const LabelStock& stock, int firstPosition);
// The data card's content on each label of the stock.
ReportLayout dataCardLabelsLayout(const LabelStock& stock, int firstPosition);
// Three return cards on each Letter page, with cut marks between them.
ReportLayout returnCardsLayout();
enum class IndexCard
{
    ThreeByFive,
    FourBySix,
};
// Qt's own index card paper (QPageSize::Index3x5, Index4x6) where this Qt has it; the same sizes
// in inches where it does not (before Qt 6.5).
QPageSize indexCardPageSize(IndexCard card);
// One data card per page of index card paper, lying landscape.
ReportLayout dataCardsLayout(IndexCard card);
// A Letter page whose bottom third holds the address block where a #10 window envelope shows it.
ReportLayout bottomOfLetterLayout();

// Where the address shows through the window of a #10 envelope, on a Letter page folded in three
// with its bottom third outwards (millimetres from the page's top-left corner).
QRectF envelopeWindowOnLetter();
// The part of the letter the window shows wherever the folded letter lies in the envelope, less the
// postal service's 1/8 in of clearance at each edge: where the address block goes.
QRectF addressAreaOnLetter();
