#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>
#include <memory>

class DatabaseMaintenance;
class ProcessRunner;
class Dialogs;
class QLineEdit;

namespace Ui {
class TfrmMain;
}

// The settings utility's one window: shows and rewrites three of the configured paths, backs up a
// database file and compacts and repairs one. When "Database Path" holds the postgresql:// address of
// a roll on a server, the backup and the compaction work on that roll instead of a file they ask for.
class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMain(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmMain() override;

    void OnCreate();

    // The configured value, or an empty text after a box naming it when the settings key is missing.
    QString GetDBPath();
    QString GetReports();
    QString GetBackups();
    // Writes one value of an existing key; a missing key is reported and gives false.
    bool WritePath(const QString& RegKey, const QString& StringKey, const QString& NewValue);
    // Compacts, then repairs, the file in place. False when either failed; the failure is reported.
    bool CompactAndRepair(const QString& DB);

    // Replaces the database engine's maintenance, for tests.
    void setMaintenance(std::unique_ptr<DatabaseMaintenance> maintenance);
    // Replaces what starts pg_dump for the backup of a server roll, for tests.
    void setProcessRunner(std::unique_ptr<ProcessRunner> runner);

    // 32 x 32 pictures of the window's buttons: 1 "Update Path", 2 "Close".
    QList<QIcon> ImageList;

protected:
    bool event(QEvent* event) override;

private:
    void OnActivate();
    void BtnUpdateClick();
    void btnCloseClick();
    void BtnDataDirectoryClick();
    void BtnReportsPathClick();
    void BTNBackupsClick();
    void BtnBackupDatabaseClick();
    void BtnCompactRepairClick();

    QString readPath(const QString& valueName, const QString& missingKeyMessage);
    void backupServerRollOf(const QString& address);
    void browseFolderInto(QLineEdit* box);

    std::unique_ptr<Ui::TfrmMain> ui;
    Dialogs& m_dialogs;
    std::unique_ptr<DatabaseMaintenance> m_maintenance;
    std::unique_ptr<ProcessRunner> m_processRunner;
    bool m_activatedBefore = false;
};
