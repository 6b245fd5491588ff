#pragma once

class QWidget;

// A window of fixed size that is larger than the room its screen leaves for windows (a small or
// scaled screen) is shown inside a scroll area instead: it opens as large as fits, with its title bar
// on the screen, and can be made larger up to its own size. A window that fits is left as it is.
// Call it once the window is built, before it is shown; it tells whether it placed the window.
bool fitToScreen(QWidget& window);
