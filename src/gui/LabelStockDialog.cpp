/*
 * Shows an editable stock box and a spin box for the first label, then hands both back as a
 * LabelStockChoice. The box's text drives the spin box: each change looks up that stock's labels
 * per sheet and resets the range and suffix. Label positions are 1-based on screen but 0-based in
 * the request and the choice.
 */
#include "gui/LabelStockDialog.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

LabelStockDialog::LabelStockDialog(const LabelStockRequest& request, QWidget* parent)
    : QDialog(parent), m_request(request)
{
    setObjectName(QStringLiteral("LabelStockDialog"));
    m_stock = new QComboBox(this);
    m_stock->setObjectName(QStringLiteral("stockBox"));
    m_stock->setEditable(true);
    m_stock->addItems(request.stocks);
    // Typed text is never added to the list; the completer matches anywhere in a name, ignoring
    // case.
    m_stock->setInsertPolicy(QComboBox::NoInsert);
    m_stock->completer()->setFilterMode(Qt::MatchContains);
    m_stock->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_stock->setCurrentText(request.current.stock);
    m_first = new QSpinBox(this);
    m_first->setObjectName(QStringLiteral("firstLabelBox"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_stock, &QComboBox::currentTextChanged, this, &LabelStockDialog::stockChanged);

    auto* form = new QFormLayout(this);
    form->addRow(tr("Label stock:"), m_stock);
    form->addRow(tr("Start at label:"), m_first);
    form->addRow(buttons);
    // The range must fit the current stock before the value is set, or the spin box would clamp
    // the value to its old range. For example, firstPosition 4 shows 5.
    stockChanged();
    m_first->setValue(request.current.firstPosition + 1);
}

void LabelStockDialog::stockChanged()
{
    const qsizetype index = m_request.stocks.indexOf(m_stock->currentText());
    // A stock not in the list, or one beyond the end of labelsPerSheet, counts as 1 label.
    // std::max keeps the range valid for a zero count, while the suffix still shows the raw
    // number.
    const int labels =
        index >= 0 && index < m_request.labelsPerSheet.size() ? m_request.labelsPerSheet.at(index) : 1;
    m_first->setRange(1, std::max(1, labels));
    m_first->setSuffix(tr(" of %1").arg(labels));
}

LabelStockChoice LabelStockDialog::choice() const
{
    // The stock name is trimmed with inner runs of spaces collapsed, and the label goes back to
    // 0-based.
    return {m_stock->currentText().simplified(), m_first->value() - 1};
}
