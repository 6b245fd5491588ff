#include "corvane/uDataModule.h"
#include "corvane/RollIndexes.h"

#include "core/Dialogs.h"
#include "database/ReadingSessions.h"
#include "database/RollLocation.h"
#include "database/ServerLocation.h"
#include "database/Statements.h"
#include "gui/ImageLists.h"
#include "gui/Look.h"
#include "gui/WaitCursor.h"
#include "reports/Layouts.h"

#include <QScopeGuard>
#include <optional>

TPermissions Permissions;

TDM::TDM(Dialogs& dialogs)
    : FDTblMaster(FDConnection, QStringLiteral("CorMaster")),
      FDTblDeletions(FDConnection, QStringLiteral("Deletions")),
      FDTblNonMembers(FDConnection, QStringLiteral("NonMembers")),
      FDTblNoshow(FDConnection, QStringLiteral("noshow")),
      FDTblMembers(FDConnection, QStringLiteral("members")),
      FDtblDocuments(FDConnection, QStringLiteral("Documents")), FDGetMembers(FDConnection),
      FDActionQuery(FDConnection, statementText(RollStatement::DuplicatesDataset)),
      FDNonMembers(FDConnection, statementText(RollStatement::NonMembersDataset)),
      FDGetDocuments(FDConnection, QStringLiteral("Select * from Documents")),
      FDDeletedMembers(FDConnection, statementText(RollStatement::DeletionsDataset)),
      roll(FDConnection, FDActionQuery), DSDocuments(FDGetDocuments),
      frxDuplicates(frxDuplicatesLayout(), FDActionQuery), frxNonMembers(frxNonMembersLayout(), FDNonMembers),
      frxDeleted(frxDeletedLayout(), FDDeletedMembers), skin(Look::ActiveSkin),
      ImageList(ImageLists::makeLarge()), SmallImageLIst(ImageLists::makeSmall()), m_dialogs(dialogs)
{}

void TDM::OnCreate()
{
    Permissions.DataPath = ReadRegString(m_dialogs, CorvaneKey, QStringLiteral("DataPath"));
    Permissions.Reports = ReadRegString(m_dialogs, CorvaneKey, QStringLiteral("Reports"));
    Permissions.Backups = ReadRegString(m_dialogs, CorvaneKey, QStringLiteral("Backups"));
    Permissions.Documents = ReadRegString(m_dialogs, CorvaneKey, QStringLiteral("Documents"));

    // Another program may hold the file for a while, and a server may be slow to answer; no window is
    // on screen yet to show the wait, so a note says what is waited for: before connecting to a server,
    // and for a file once it has to wait for a lock (a file that opens at once, as most do, shows none:
    // the note's window alone would take longer than the open).
    std::optional<WaitCursor> busy;
    const auto showNote = [&busy] {
        if (!busy)
            busy.emplace(QStringLiteral("Opening the database ..."));
    };
    if (RollLocation(Permissions.DataPath).mayWaitToOpen())
        showNote();
    const std::function<void()> lockWaitObserver = FDConnection.lockWaitObserver();
    FDConnection.setLockWaitObserver([&] {
        showNote();
        if (lockWaitObserver)
            lockWaitObserver();
    });
    const auto restoreObserver = qScopeGuard([&] { FDConnection.setLockWaitObserver(lockWaitObserver); });
    FDConnection.setDatabasePath(Permissions.DataPath);
    FDConnection.setPasswordPrompt([this](const ServerLocation& location, bool refused) {
        return m_dialogs.askPassword(serverPasswordQuestion(location, refused));
    });
    // The progress window of an older server roll's completion takes the note's place.
    FDConnection.setRollCompletion([&busy](const QString& path) {
        busy.reset();
        return completeServerRollWithProgress(path);
    });
    const auto noLaterCompletion = qScopeGuard([&] { FDConnection.setRollCompletion({}); });
    FDConnection.open();
    otherDesks.follow();

    TableDataset::openAll(FDConnection, {&FDTblMembers, &FDTblNonMembers, &FDTblNoshow, &FDTblDeletions,
                                         &FDTblMaster, &FDtblDocuments});

    // A roll made by an older version gets the indexes of the lists once; that reads every member
    // several times over (half a minute for a large roll), so it runs with a progress window (so does
    // the completion of an older server roll, at the opening).
    busy.reset();
    prepareRollIndexes(FDConnection, m_dialogs);
    // The first report of a server roll need not wait for a session of its own.
    openReadingSessionAhead(FDConnection.databasePath());

    // A large roll takes a while to count; the count runs while the main window is built.
    rollCountAhead = std::make_unique<RollCountAhead>(FDConnection);
}
