#pragma once

#include <QLineEdit>

// A box that takes digits only; it starts with the text "0".
class WholeNumberBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit WholeNumberBox(QWidget* parent = nullptr);
};
