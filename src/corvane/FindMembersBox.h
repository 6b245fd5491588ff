#pragma once

#include <QDialog>
#include <memory>

class Connection;
class Dialogs;

namespace Ui {
class FindMembersBox;
}

// The find box of the roll window: finds members by any part of their names, address, town, company,
// phone or e-mail as the text is typed (see MemberFind.h), shows the first of them by name, and picks
// one. Kept by the keyboard: the focus stays in the text, the arrows move among the members found,
// Enter picks the current one (the first when none was moved to), Escape closes the box.
class FindMembersBox : public QDialog
{
    Q_OBJECT
public:
    FindMembersBox(Connection& connection, Dialogs& dialogs, QWidget* parent = nullptr);
    ~FindMembersBox() override;

    // The members shown at most; more are told of, to be narrowed by typing more.
    static constexpr int ShownMembers = 50;

    // Shows the box with its text selected, so that typing starts a new search.
    void start();
    // Finds the members for the text of the box.
    void search();
    // Picks the current member: memberPicked, then the box closes. Nothing when none is shown.
    void pickCurrent();

    // The member last picked: its ID and whether it is flagged for cards.
    qint32 pickedId() const { return m_pickedId; }
    bool pickedFlagged() const { return m_pickedFlagged; }

Q_SIGNALS:
    void memberPicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::FindMembersBox> ui;
    Connection& m_connection;
    Dialogs& m_dialogs;
    qint32 m_pickedId = 0;
    bool m_pickedFlagged = false;
    // Told once per box whether the roll finds from an index.
    int m_indexed = -1;
};
