#include "corvane/uDataModule.h"

#include "core/Dialogs.h"
#include "gui/ImageLists.h"
#include "gui/Look.h"
#include "gui/WaitCursor.h"
#include "reports/Layouts.h"

TPermissions Permissions;

TDM::TDM(Dialogs& dialogs)
    : FDTblMaster(FDConnection, QStringLiteral("CorMaster")),
      FDTblDeletions(FDConnection, QStringLiteral("Deletions")),
      FDTblNonMembers(FDConnection, QStringLiteral("NonMembers")),
      FDTblNoshow(FDConnection, QStringLiteral("noshow")),
      FDTblMembers(FDConnection, QStringLiteral("members")),
      FDtblDocuments(FDConnection, QStringLiteral("Documents")), FDGetMembers(FDConnection),
      FDActionQuery(
          FDConnection,
          QStringLiteral("SELECT firstname, lastname, certificate from CorMaster order by certificate")),
      FDNonMembers(FDConnection, QStringLiteral("select * from nonMembers order by last,first")),
      FDGetDocuments(FDConnection, QStringLiteral("Select * from Documents")),
      FDDeletedMembers(FDConnection, QStringLiteral("select * from deletions order by Lastname, firstname")),
      DSDocuments(FDGetDocuments), frxDuplicates(frxDuplicatesLayout(), FDActionQuery),
      frxNonMembers(frxNonMembersLayout(), FDNonMembers), frxDeleted(frxDeletedLayout(), FDDeletedMembers),
      skin(Look::ActiveSkin), ImageList(ImageLists::makeLarge()), SmallImageLIst(ImageLists::makeSmall()),
      m_dialogs(dialogs)
{}

void TDM::OnCreate()
{
    Permissions.DataPath = ReadRegString(m_dialogs, CorvaneKey, QStringLiteral("DataPath"));
    Permissions.Reports = ReadRegString(m_dialogs, CorvaneKey, QStringLiteral("Reports"));
    Permissions.Backups = ReadRegString(m_dialogs, CorvaneKey, QStringLiteral("Backups"));
    Permissions.Documents = ReadRegString(m_dialogs, CorvaneKey, QStringLiteral("Documents"));

    // Another program may hold the database for a while; no window is on screen yet to show the wait.
    const WaitCursor busy(QStringLiteral("Opening the database ..."));
    FDConnection.setDatabasePath(Permissions.DataPath);
    FDConnection.setPasswordPrompt([this](const ServerLocation& location) {
        return m_dialogs.askPassword(serverPasswordQuestion(location));
    });
    FDConnection.open();

    for (TableDataset* table :
         {&FDTblMembers, &FDTblNonMembers, &FDTblNoshow, &FDTblDeletions, &FDTblMaster, &FDtblDocuments}) {
        if (!table->isOpen())
            table->open();
    }
}
