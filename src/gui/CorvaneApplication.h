#pragma once

#include <QApplication>

class Dialogs;

// The application object: an exception that an event handler lets out goes to the general error
// report instead of ending the program, and the program goes on with the next event.
class CorvaneApplication : public QApplication
{
public:
    CorvaneApplication(int& argc, char** argv);

    void setDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Dialogs* m_dialogs = nullptr;
};
