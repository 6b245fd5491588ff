#include "corvane/SecondaryWindows.h"

// The windows themselves come with their own classes; until then each opening does nothing.
void openNonMembersWindow(TDM&, Dialogs&, QWidget*) {}
void openDeletedMembersWindow(TDM&, Dialogs&, QWidget*) {}
void openPrintReportsWindow(TDM&, Dialogs&, QWidget*) {}
