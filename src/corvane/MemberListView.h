#pragma once

#include <QListView>

// The member list: one line selectable at a time. It reports a chosen line the way a list box does,
// on a mouse click on a line (also the line already selected) and when the keyboard moves the selection.
class MemberListView : public QListView
{
    Q_OBJECT
public:
    explicit MemberListView(QWidget* parent = nullptr);

Q_SIGNALS:
    void lineChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
