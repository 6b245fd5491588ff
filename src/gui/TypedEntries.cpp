#include "gui/TypedEntries.h"

#include "core/Dialogs.h"

#include <QLineEdit>

#include <algorithm>

void TypedEntries::watch(const QList<QLineEdit*>& boxes)
{
    for (QLineEdit* box : boxes)
        m_boxes.append({box, box->text()});
}

bool TypedEntries::any() const
{
    return std::any_of(m_boxes.begin(), m_boxes.end(), [](const Watched& watched) {
        return watched.box && watched.box->text() != watched.own;
    });
}

void TypedEntries::forget()
{
    for (Watched& watched : m_boxes)
        watched.own = watched.box ? watched.box->text() : QString();
}

TypedEntriesChoice askAboutTypedEntries(Dialogs& dialogs, const QString& question)
{
    switch (dialogs.showMessage(BoxKind::Question, question,
                                BoxButton::Save | BoxButton::Discard | BoxButton::Cancel)) {
    case BoxButton::Save:
        return TypedEntriesChoice::Save;
    case BoxButton::Discard:
        return TypedEntriesChoice::Discard;
    default:
        return TypedEntriesChoice::Keep;
    }
}
