/*
 * Reads and writes the remembered label choice as two text settings per label kind; dataCardLabels
 * picks which pair of value names is used.
 */
#include "print/LabelSettings.h"

#include "core/uLib.h"
#include "reports/LabelStock.h"

namespace {

QString stockValue(bool dataCardLabels)
{
    return dataCardLabels ? QStringLiteral("DataCardLabelStock") : QStringLiteral("AddressLabelStock");
}

QString firstValue(bool dataCardLabels)
{
    return dataCardLabels ? QStringLiteral("DataCardLabelFirst") : QStringLiteral("AddressLabelFirst");
}

} // namespace

LabelChoice readLabelChoice(Dialogs& dialogs, bool dataCardLabels)
{
    LabelChoice choice;
    choice.stock = ReadRegString(dialogs, CorvaneKey, stockValue(dataCardLabels)).trimmed();
    // An empty or "N/A" stock falls back to the default for that kind of label.
    if (choice.stock.isEmpty() || choice.stock == u"N/A")
        choice.stock = dataCardLabels ? DefaultDataCardLabelStock : DefaultAddressLabelStock;
    const int first = ReadRegString(dialogs, CorvaneKey, firstValue(dataCardLabels)).trimmed().toInt();
    // Stored text "3" gives position 2. Text that is not a positive number, including text toInt
    // cannot read (it gives 0), gives 0, the first label.
    choice.firstPosition = first > 0 ? first - 1 : 0;
    return choice;
}

void writeLabelChoice(Dialogs& dialogs, bool dataCardLabels, const LabelChoice& choice)
{
    // The first label is written only when the stock write returned true; position 2 is stored as
    // "3".
    if (WriteRegString(dialogs, CorvaneKey, stockValue(dataCardLabels), choice.stock))
        WriteRegString(dialogs, CorvaneKey, firstValue(dataCardLabels),
                       QString::number(choice.firstPosition + 1));
}
