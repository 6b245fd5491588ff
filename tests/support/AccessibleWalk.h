#pragma once

// What a screen reader finds in a window: its controls through Qt's accessibility interfaces, the
// same tree that AT-SPI is given.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

// The focusable controls of the window that have no name a reader could say (none, or only "..."),
// each as its object's name.
inline QStringList unnamedControls(QWidget& window)
{
    QStringList unnamed;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || !node->isValid())
            return;
        const QAccessible::State state = node->state();
        if (state.invisible)
            return;
        if (state.focusable) {
            const QString name = node->text(QAccessible::Name).trimmed();
            if (name.isEmpty() || name == QLatin1String("..."))
                unnamed.append(node->object() ? node->object()->objectName() : QStringLiteral("(a line)"));
        }
        // A list's lines are its own business: they are looked at by themselves.
        if (node->role() == QAccessible::List || node->role() == QAccessible::Table)
            return;
        for (int child = 0; child < node->childCount(); ++child)
            walk(node->child(child));
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    return unnamed;
}

// The lines a reader is given for a list, as their names.
inline QStringList accessibleLines(QWidget& list)
{
    QStringList lines;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&list);
    for (int child = 0; node && child < node->childCount(); ++child) {
        QAccessibleInterface* line = node->child(child);
        if (line && line->role() == QAccessible::ListItem)
            lines.append(line->text(QAccessible::Name));
    }
    return lines;
}
