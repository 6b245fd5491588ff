#pragma once

#include "core/Dialogs.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

// Asks for the label stock (typed or picked from the installed templates) and the label of the
// first sheet to start at, for a sheet that is partly used.
class LabelStockDialog : public QDialog
{
    Q_OBJECT
public:
    LabelStockDialog(const LabelStockRequest& request, QWidget* parent = nullptr);

    LabelStockChoice choice() const;

private:
    void stockChanged();

    LabelStockRequest m_request;
    QComboBox* m_stock = nullptr;
    QSpinBox* m_first = nullptr;
};
