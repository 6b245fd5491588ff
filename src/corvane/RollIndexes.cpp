/*
 * Runs the roll's one-time preparations behind a progress window and reports how they ended.
 * prepareRollIndexes gathers the missing and retired index statements and the member-find
 * statements, and hands them to buildIndexes on the worker. It then picks a box from the failure
 * text or the build result. completeServerRollWithProgress passes the progress and Cancel of
 * completeServerRollAt through unchanged.
 */
#include "corvane/RollIndexes.h"

#include "core/Dialogs.h"
#include "corvane/MemberListModel.h"
#include "database/Connection.h"
#include "database/IndexBuild.h"
#include "database/MemberFind.h"
#include "database/SqliteFile.h"
#include "gui/WorkProgressWindow.h"

const char* const PreparingRollNote = "Preparing the roll for quick lists (only this once) ...";

namespace {

// The progress window's steps: a tenth of a percent.
constexpr qint64 Scale = 1000;

} // namespace

void prepareRollIndexes(Connection& connection, Dialogs& dialogs)
{
    const QStringList statements = MemberListModel::missingIndexes(connection) +
                                   MemberListModel::retiredIndexes(connection) +
                                   missingMemberFind(connection);
    // With nothing to build, no progress window opens and no box shows.
    if (statements.isEmpty())
        return;
    const QString path = connection.databasePath();
    IndexBuildResult result = IndexBuildResult::Stopped;
    QString failure;
    runWithProgress(nullptr, QString::fromUtf8(PreparingRollNote), true, [&](WorkProgress& work) {
        try {
            result = buildIndexes(path, statements, [&work](qint64 done, qint64 total) {
                // Progress is counted in thousandths: 3 of 8 steps done gives 375 of 1000, shown
                // as 37.5 percent, and a zero total sets both figures to 0. Returning false asks
                // buildIndexes to stop.
                work.set(total > 0 ? int(done * Scale / total) : 0, total > 0 ? int(Scale) : 0);
                return !work.cancelRequested();
            });
        } catch (const SqliteFileError& error) {
            failure = error.engineText();
        }
    });
    const QString left = QStringLiteral("The roll opens as it is, with slower lists, and is prepared at the "
                                        "next start.");
    // An engine error wins over the result, which then still holds its starting value Stopped.
    if (!failure.isNull()) {
        dialogs.showMessage(
            BoxKind::Warning,
            QStringLiteral("Corvane could not prepare the roll \"%1\" for quick lists (%2). %3")
                .arg(nativePath(path), failure, left),
            BoxButton::Ok);
        return;
    }
    switch (result) {
    case IndexBuildResult::Built:
    // A read-only roll could not be given indexes and is used without a word.
    case IndexBuildResult::ReadOnly:
        break;
    case IndexBuildResult::Locked:
        dialogs.showMessage(
            BoxKind::Warning,
            QStringLiteral("Corvane could not prepare the roll \"%1\" for quick lists: another "
                           "program is using it. %2")
                .arg(nativePath(path), left),
            BoxButton::Ok);
        break;
    case IndexBuildResult::Stopped:
        dialogs.information(
            QStringLiteral("The preparation was stopped and the roll left as it was. %1").arg(left));
        break;
    }
}

ServerRollState completeServerRollWithProgress(const QString& path)
{
    ServerRollState state;
    runWithProgress(nullptr, QString::fromUtf8(PreparingRollNote), true, [&](WorkProgress& work) {
        // The window's connection has just been let in: a password given at its prompt is known.
        state = completeServerRollAt(path, [&work](int done, int total) {
            work.set(done, total);
            return !work.cancelRequested();
        });
    });
    return state;
}
