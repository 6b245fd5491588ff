#pragma once

#include <QListWidget>

// A list box of the windows: one line selectable at a time, lines 13 pixels apart. It reports a chosen
// line the way a list box does, on a mouse click on a line (also the line already selected) and
// whenever the keyboard moves the selection (arrows, page keys, type-ahead, Space).
class ListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

Q_SIGNALS:
    void lineChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class QAbstractItemView;

// Gives every line of the view the same height in pixels, whatever its font would ask for, through a
// LineDelegate, which keeps the layouts of the lines' texts.
void setLineHeight(QAbstractItemView& view, int pixels);
