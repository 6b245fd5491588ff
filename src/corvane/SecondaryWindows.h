#pragma once

class Dialogs;
class QWidget;
class TDM;

// The windows the roll opens from its buttons. Each call creates the window afresh, runs its
// creation handler (an error there goes to the error report and the window still opens with what
// it loaded), shows it modally and destroys it when it closes.
void openNonMembersWindow(TDM& dm, Dialogs& dialogs, QWidget* owner);
void openDeletedMembersWindow(TDM& dm, Dialogs& dialogs, QWidget* owner);
void openPrintReportsWindow(TDM& dm, Dialogs& dialogs, QWidget* owner);
