#pragma once

#include <QWidget>
#include <memory>

class Dialogs;

namespace Ui {
class TfrmMain;
}

// The settings utility's one window: the configured paths, backup, compact and repair.
class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMain(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmMain() override;

    void OnCreate();

private:
    std::unique_ptr<Ui::TfrmMain> ui;
    Dialogs& m_dialogs;
};
