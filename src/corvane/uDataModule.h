#pragma once

#include "core/uLib.h"
#include "corvane/EmbeddedReport.h"
#include "corvane/WorkerCounts.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "database/QueryModel.h"
#include "database/RollChanges.h"
#include "database/TableDataset.h"
#include "roll/MembershipRoll.h"

#include <QIcon>
#include <QList>

#include <memory>

class Dialogs;

// The configured paths of this run, filled once when the data module is created.
extern TPermissions Permissions;

// The data module: the one connection, the table datasets opened at start-up, the shared queries
// every window works through, the documents data source, and the image lists of the buttons.
class TDM
{
public:
    explicit TDM(Dialogs& dialogs);
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Reads the four paths, points the connection at the database and opens the tables, and starts
    // counting the roll for the member list while the main window is built. An error ends it at the
    // failing step and goes to the caller.
    void OnCreate();

    Connection FDConnection;

    TableDataset FDTblMaster;
    TableDataset FDTblDeletions;
    TableDataset FDTblNonMembers;
    TableDataset FDTblNoshow;
    TableDataset FDTblMembers;
    TableDataset FDtblDocuments;

    Query FDGetMembers;
    Query FDActionQuery;
    Query FDNonMembers;
    Query FDGetDocuments;
    Query FDDeletedMembers;

    // Every change of a member or non-member goes through it, on FDActionQuery; the lists listen to it.
    MembershipRoll roll;
    // What other desks change on the roll, for the windows to follow; from the opening on.
    RollChanges otherDesks{FDConnection};

    QueryModel DSDocuments;

    // The built-in lists; their data sources are frxActionQuery (FDActionQuery), frxDBNonMembers
    // (FDNonMembers) and frxDBDeletedMembers (FDDeletedMembers).
    EmbeddedReport frxDuplicates;
    EmbeddedReport frxNonMembers;
    EmbeddedReport frxDeleted;

    QString skin;
    QList<QIcon> ImageList;
    QList<QIcon> SmallImageLIst;

    // The counts of the roll begun by OnCreate, for the main window's first list to take.
    std::unique_ptr<RollCountAhead> rollCountAhead;

private:
    Dialogs& m_dialogs;
};
