#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The screen reader's view of a MemberListView: a list whose items are its lines. Each line's
// interface is made when it is asked for and dropped when the list is listed anew, so a million lines
// cost nothing until a reader walks them.
QAccessibleInterface* memberListAccessible(const QString& className, QObject* object);
