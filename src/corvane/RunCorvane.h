#pragma once

#include <functional>

class TfrmMainForm;

// The roll program from its application object to the end of its event loop, as `corvane` runs it.
// `shown`, when given, is told of the main window once it has been shown (the start-up probe watches
// its first paint); the exit code is the event loop's.
int runCorvane(int& argc, char** argv, const std::function<void(TfrmMainForm&)>& shown = {});
