/*
 * A line edit whose validator lets through zero or more ASCII digits, so the box can also be left
 * empty.
 */
#include "gui/WholeNumberBox.h"

#include <QRegularExpressionValidator>

WholeNumberBox::WholeNumberBox(QWidget* parent) : QLineEdit(QStringLiteral("0"), parent)
{
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}
