#pragma once

#include <QString>
#include <memory>

class QWidget;

// The wait cursor over every window of the program for as long as the object lives, for an action the
// user has to wait for; it ends however the action ends, an error included, and may nest. With a note,
// a small window at the centre of the screen says what is being waited for: before the first window of
// a program is on screen there is nothing the cursor could show over.
class WaitCursor
{
public:
    WaitCursor();
    explicit WaitCursor(const QString& note);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // The note's window while it is on show, else null.
    QWidget* note() const { return m_note.get(); }

private:
    std::unique_ptr<QWidget> m_note;
};
