#pragma once

#include <QWidget>
#include <memory>

class Dialogs;
class TDM;

namespace Ui {
class TfrmMainForm;
}

// The member roll: the list of members, the editor of one member, its documents and the tools.
class TfrmMainForm : public QWidget
{
    Q_OBJECT
public:
    TfrmMainForm(TDM& dm, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmMainForm() override;

    // The creation handler; runs after the widgets exist.
    void OnCreate();

private:
    std::unique_ptr<Ui::TfrmMainForm> ui;
    TDM& DM;
    Dialogs& m_dialogs;
};
