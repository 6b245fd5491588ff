#include "setwarden/uMainForm.h"

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/uLib.h"
#include "database/DatabaseBackup.h"
#include "database/DatabaseMaintenance.h"
#include "database/ProcessRunner.h"
#include "database/RollLocation.h"
#include "database/ServerDatabase.h"
#include "database/ServerLocation.h"
#include "database/ServerMaintenance.h"
#include "gui/BoxLabels.h"
#include "gui/ConnectReported.h"
#include "gui/FitToScreen.h"
#include "gui/ImageLists.h"
#include "gui/WaitCursor.h"
#include "setwarden/Pictures.h"
#include "ui_uMainForm.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>

namespace {

// The first entry is the pattern the window has always offered; the second lists the files the
// programs really open (the default database is a .db file) and is the one the index selects.
QStringList databaseFilters(const QString& entry)
{
    const QString description = entry.left(entry.indexOf(QLatin1Char('|')));
    return {entry, description + QStringLiteral("|*.db *.accdb *.mdb")};
}

// The folder part of a path: the text up to its last separator (or drive colon on Windows), without
// that separator unless it ends a root such as "C:\" or "/".
QString folderPart(const QString& path)
{
#ifdef Q_OS_WIN
    const QString delimiters = QStringLiteral("\\/:");
#else
    const QString delimiters = QStringLiteral("/");
#endif
    qsizetype last = path.size() - 1;
    while (last >= 0 && !delimiters.contains(path[last]))
        --last;
    if (last < 0)
        return QString();
    if (last > 0 && path[last] != QLatin1Char(':') && !delimiters.contains(path[last - 1]))
        return path.left(last);
    return path.left(last + 1);
}

QString folderBrowserRoot()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\");
#else
    // No drive letters here: the root of the file system stands in for drive C.
    return QDir::rootPath();
#endif
}

// The name the backup suggests: the source's file name with its extension written once more.
QString doubledExtensionName(const QString& sourcePath)
{
    const QString name = QFileInfo(sourcePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name + name.mid(dot);
}

// The question a server roll's password is asked with, here as in Corvane.
PasswordPrompt passwordQuestion(Dialogs& dialogs)
{
    return [&dialogs](const ServerLocation& location, bool refused) {
        return dialogs.askPassword(serverPasswordQuestion(location, refused));
    };
}

const QString PleaseSendDatabase =
    QStringLiteral("Registry: Please zip your database and send it over to Tavrel Software!");

} // namespace

TfrmMain::TfrmMain(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmMain>()), m_dialogs(dialogs),
      m_maintenance(std::make_unique<RollMaintenance>(passwordQuestion(dialogs))),
      m_processRunner(std::make_unique<SystemProcessRunner>())
{
    ui->setupUi(this);
    if (!parent)
        fitToScreen(*this);
    giveBoxesTheirLabels(*this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setBackgroundRole(QPalette::Button);
    setWindowIcon(SetwardenPictures::windowIcon());
    // The labels fit their text from their design position, as the designed widths fit Tahoma; the
    // fallback font may be wider.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3}) {
        label->ensurePolished();
        label->adjustSize();
    }

    const QList<QIcon> shared = ImageLists::makeLarge();
    ImageList = {QIcon(), shared[ImageLists::SaveImage], shared[ImageLists::CloseImage]};
    ui->BtnUpdate->setIcon(ImageList[1]);
    ui->btnClose->setIcon(ImageList[2]);
    ui->BtnBackupDatabase->setIcon(SetwardenPictures::backupPicture());
    ui->BtnCompactRepair->setIcon(SetwardenPictures::compactPicture());
    for (QPushButton* button : {ui->BtnBackupDatabase, ui->BtnCompactRepair})
        button->setIconSize(QSize(24, 24));

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    const std::pair<QPushButton*, void (TfrmMain::*)()> handlers[] = {
        {ui->BtnUpdate, &TfrmMain::BtnUpdateClick},
        {ui->btnClose, &TfrmMain::btnCloseClick},
        {ui->BtnDataDirectory, &TfrmMain::BtnDataDirectoryClick},
        {ui->BtnReportsPath, &TfrmMain::BtnReportsPathClick},
        {ui->BTNBackups, &TfrmMain::BTNBackupsClick},
        {ui->BtnBackupDatabase, &TfrmMain::BtnBackupDatabaseClick},
        {ui->BtnCompactRepair, &TfrmMain::BtnCompactRepairClick},
    };
    for (const auto& [button, handler] : handlers)
        connectReported(button, &QPushButton::clicked, this, m_dialogs, handler);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::setMaintenance(std::unique_ptr<DatabaseMaintenance> maintenance)
{
    m_maintenance = std::move(maintenance);
}

void TfrmMain::setProcessRunner(std::unique_ptr<ProcessRunner> runner)
{
    m_processRunner = std::move(runner);
}

bool TfrmMain::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        OnActivate();
    return QWidget::event(event);
}

// The focus starts on Close when the window first comes up; a later activation leaves it where the
// user put it, so a click into a box of the inactive window lands in that box.
void TfrmMain::OnActivate()
{
    if (m_activatedBefore)
        return;
    m_activatedBefore = true;
    ui->btnClose->setFocus();
}

void TfrmMain::OnCreate()
{
    // A password written into the settings by hand is not shown, nor written back by "Update Path".
    ui->edtDataPath->setText(shownServerAddress(GetDBPath()));
    ui->edtReportPath->setText(GetReports());
    ui->edtBackups->setText(GetBackups());
}

QString TfrmMain::readPath(const QString& valueName, const QString& missingKeyMessage)
{
    const QString text = ReadRegString(m_dialogs, CorvaneKey, valueName);
    if (text != QLatin1String("N/A"))
        return text;
    m_dialogs.information(missingKeyMessage);
    return QString();
}

QString TfrmMain::GetDBPath()
{
    return readPath(QStringLiteral("DataPath"),
                    QStringLiteral("Registry Utility:  Cannot Find DataPath Key in Registry"));
}

QString TfrmMain::GetReports()
{
    return readPath(QStringLiteral("Reports"),
                    QStringLiteral("Registry Utility:  Cannot Find Reports key in Registry"));
}

QString TfrmMain::GetBackups()
{
    return readPath(QStringLiteral("Backups"),
                    QStringLiteral("Registry Utility:  Cannot Find Backups key in Registry"));
}

bool TfrmMain::WritePath(const QString& RegKey, const QString& StringKey, const QString& NewValue)
{
    if (WriteRegString(m_dialogs, RegKey, StringKey, NewValue))
        return true;
    m_dialogs.information(QStringLiteral("Registry Utility:  Cannot Find ") + NewValue);
    return false;
}

void TfrmMain::BtnUpdateClick()
{
    // A server's address that the programs could not use, one that holds a password above all, is not
    // written: nothing is, until it is put right.
    try {
        RollLocation(ui->edtDataPath->text()).check();
    } catch (const DatabaseError& error) {
        m_dialogs.information(error.message() + QStringLiteral(" Nothing was saved."));
        return;
    }
    WritePath(CorvaneKey, QStringLiteral("DataPath"), ui->edtDataPath->text());
    WritePath(CorvaneKey, QStringLiteral("Reports"), ui->edtReportPath->text());
    WritePath(CorvaneKey, QStringLiteral("Backups"), ui->edtBackups->text());
}

void TfrmMain::btnCloseClick()
{
    close();
}

void TfrmMain::BtnDataDirectoryClick()
{
    FileDialogRequest request;
    // A server's address has no folder: the dialog starts where the platform chooses.
    if (RollLocation(ui->edtDataPath->text()).livesInAFile())
        request.initialFolder = folderPart(ui->edtDataPath->text());
    request.filters = databaseFilters(QStringLiteral("Corvane Database |*.mdb"));
    request.filterIndex = 2;
    request.fileMustExist = true;
    if (const std::optional<QString> file = m_dialogs.getOpenFileName(request))
        ui->edtDataPath->setText(*file);
}

void TfrmMain::browseFolderInto(QLineEdit* box)
{
    const std::optional<QString> folder = m_dialogs.getExistingDirectory(
        FolderDialogRequest{QStringLiteral("Select a directory"), folderBrowserRoot()});
    if (folder)
        box->setText(*folder);
}

void TfrmMain::BtnReportsPathClick()
{
    browseFolderInto(ui->edtReportPath);
}

void TfrmMain::BTNBackupsClick()
{
    browseFolderInto(ui->edtBackups);
}

void TfrmMain::BtnBackupDatabaseClick()
{
    // A roll on a server cannot be picked in a file dialog: the backup is of the roll the box names.
    if (!RollLocation(ui->edtDataPath->text()).livesInAFile()) {
        backupServerRollOf(ui->edtDataPath->text());
        return;
    }
    const QStringList filters = databaseFilters(QStringLiteral("Corvane Databases |*.mdb"));
    FileDialogRequest sourceRequest;
    sourceRequest.initialFolder = ui->edtDataPath->text();
    sourceRequest.filters = filters;
    sourceRequest.filterIndex = 2;
    sourceRequest.fileMustExist = true;
    const std::optional<QString> source = m_dialogs.getOpenFileName(sourceRequest);
    if (!source)
        return;
    m_dialogs.information(QStringLiteral("You wish to copy this database : ") + *source);

    FileDialogRequest targetRequest;
    targetRequest.title = QStringLiteral("Save Database");
    targetRequest.initialFolder = ui->edtBackups->text();
    targetRequest.suggestedName = doubledExtensionName(*source);
    targetRequest.filters = filters;
    targetRequest.filterIndex = 1;
    targetRequest.defaultSuffix = QStringLiteral("mdb");
    const std::optional<QString> target = m_dialogs.getSaveFileName(targetRequest);
    if (!target)
        return;
    try {
        {
            WaitCursor busy;
            backupDatabaseFile(*source, *target);
        }
        m_dialogs.information(QStringLiteral("Database was copied to : ") + *target);
    } catch (const std::exception& error) {
        m_dialogs.information(QStringLiteral("Corvane Exception message = ") + errorText(error));
    }
}

void TfrmMain::backupServerRollOf(const QString& address)
{
    const RollLocation roll(address);
    m_dialogs.information(QStringLiteral("You wish to copy this database : ") + roll.shown());
    FileDialogRequest targetRequest;
    targetRequest.title = QStringLiteral("Save Database");
    targetRequest.initialFolder = ui->edtBackups->text();
    targetRequest.filters = {QStringLiteral("Corvane server backups |*.dump")};
    targetRequest.defaultSuffix = QStringLiteral("dump");
    try {
        const RollLocation::BackupName name = roll.backupName();
        targetRequest.suggestedName = name.stem + u'.' + name.suffix;
        const std::optional<QString> target = m_dialogs.getSaveFileName(targetRequest);
        if (!target)
            return;
        {
            WaitCursor busy;
            backupRoll(address, *target, *m_processRunner, passwordQuestion(m_dialogs));
        }
        m_dialogs.information(QStringLiteral("Database was copied to : ") + *target);
    } catch (const std::exception& error) {
        m_dialogs.information(QStringLiteral("Corvane Exception message = ") + errorText(error));
    }
}

void TfrmMain::BtnCompactRepairClick()
{
    // The roll on a server that the box names is compacted as it stands; there is no file to pick.
    if (!RollLocation(ui->edtDataPath->text()).livesInAFile()) {
        if (CompactAndRepair(ui->edtDataPath->text()))
            m_dialogs.information(QStringLiteral("Compact & Repair Success!"));
        else
            m_dialogs.information(QStringLiteral("Compact and Repair failed!"));
        return;
    }
    FileDialogRequest request;
    request.initialFolder = ui->edtDataPath->text();
    request.filters = databaseFilters(QStringLiteral("Corvane Database | *.mdb"));
    request.filterIndex = 2;
    request.fileMustExist = true;
    const std::optional<QString> file = m_dialogs.getOpenFileName(request);
    if (!file)
        return;
    if (CompactAndRepair(*file))
        m_dialogs.information(QStringLiteral("Compact & Repair Success!"));
    else
        m_dialogs.information(QStringLiteral("Compact and Repair failed!"));
}

bool TfrmMain::CompactAndRepair(const QString& DB)
{
    try {
        WaitCursor busy;
        m_maintenance->compact(DB);
    } catch (const DatabaseInUseError& error) {
        // Nothing is wrong with the file: the way out is to close the program that has it open.
        m_dialogs.information(
            QStringLiteral("Registry Fatal Error: Compact Service did not work Message = ") +
            error.message() +
            QStringLiteral(
                "\n\nAnother program is using \"%1\" (Corvane, or a backup under way). Close it, then "
                "press \"Compact and Repair\" again; nothing was changed.")
                .arg(QDir::toNativeSeparators(DB)));
        return false;
    } catch (const MaintenanceError& error) {
        m_dialogs.information(
            QStringLiteral("Registry Fatal Error: Compact Service did not work Message = ") +
            error.message());
        m_dialogs.information(PleaseSendDatabase);
        return false;
    }
    try {
        WaitCursor busy;
        m_maintenance->repair(DB);
    } catch (const MaintenanceError& error) {
        m_dialogs.information(QStringLiteral("Registry Fatal Error: Repair Service did not work message = ") +
                              error.message());
        m_dialogs.information(PleaseSendDatabase);
        return false;
    }
    return true;
}
