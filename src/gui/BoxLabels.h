#pragma once

class QWidget;

// Makes each label of the window the buddy of the box it names, so that a screen reader reads the
// label as the box's name. The windows place a label left of its box on the same line, or just above
// it, starting where the box starts; a label that names nothing beside it (a title) is left alone.
void giveBoxesTheirLabels(QWidget& window);
