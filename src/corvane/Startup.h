#pragma once

#include <memory>

class Dialogs;
class TDM;
class TfrmMainForm;

// The start of the program after the application object exists: the data module's creation handler,
// then the main window and its creation handler. An error in either goes to the error report and
// start-up goes on, so the main window is always there to show.
std::unique_ptr<TfrmMainForm> startCorvane(TDM& dm, Dialogs& dialogs);
