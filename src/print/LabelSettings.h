#pragma once

#include <QString>

class Dialogs;

// The label stock and the first label last chosen, kept in the settings key beside the paths:
// one pair for address labels, one for data-card labels. The first label is stored counted from 1.
struct LabelChoice
{
    QString stock;
    int firstPosition = 0; // counted from 0
};

// The remembered choice, or the default stock from its first label when nothing is remembered.
LabelChoice readLabelChoice(Dialogs& dialogs, bool dataCardLabels);
void writeLabelChoice(Dialogs& dialogs, bool dataCardLabels, const LabelChoice& choice);
