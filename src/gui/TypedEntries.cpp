/*
 * Compares each watched box's current text with the text the window last set in it. A box whose
 * text differs counts as a user entry. forget takes the current text as the new starting point,
 * and settle asks the user before entries would be dropped. A box that has been destroyed is held
 * as a null QPointer and never counts as changed.
 */
#include "gui/TypedEntries.h"

#include "core/Dialogs.h"

#include <QLineEdit>

#include <algorithm>

// The starting text is read now, so call this after the window has filled the boxes. Watching the
// same box twice adds a second entry for it.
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

bool TypedEntries::settle(Dialogs& dialogs, const QString& question, const std::function<void()>& save)
{
    if (!any())
        return true;
    switch (dialogs.showMessage(BoxKind::Question, question,
                                BoxButton::Save | BoxButton::Discard | BoxButton::Cancel)) {
    case BoxButton::Save:
        save();
        // The save may fail or leave some box different from its starting text. Checking again
        // means settle reports success only when nothing unsaved remains.
        return !any();
    case BoxButton::Discard:
        forget();
        return true;
    default:
        return false;
    }
}
