#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Dialogs;
class QLineEdit;

// Whether the boxes of a window hold entries of the user's: text that differs from what the window
// itself last put there (a record loaded, the boxes emptied). Text typed and then erased is no entry.
class TypedEntries : public QObject
{
    Q_OBJECT
public:
    explicit TypedEntries(QObject* parent = nullptr) : QObject(parent) {}

    void watch(const QList<QLineEdit*>& boxes);
    bool any() const;
    // Takes what the boxes hold now as the window's own text.
    void forget();
    // Before the entries would be dropped: when there are any, asks Save / Discard / Cancel (closing the
    // box keeps them). Save calls `save`. True when the window may go on: nothing typed, the entries
    // saved, or discarded.
    bool settle(Dialogs& dialogs, const QString& question, const std::function<void()>& save);

private:
    struct Watched
    {
        QPointer<QLineEdit> box;
        QString own;
    };
    QList<Watched> m_boxes;
};
