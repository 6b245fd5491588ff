// The one-time index build of an older roll at its first start, as the program runs it (a thread of its
// own behind the progress window) or, with --on-window-thread, as it ran before (one transaction on the
// window's connection): the time, how often the window's event loop turned (a 16 ms timer) and its
// longest stop, the progress window's paints, and its figure against the share of the time gone.
// Usage: corvane-bench-index-build OLDER_ROLL [--on-window-thread] (the roll is copied first).

#include "SilentDialogs.h"
#include "corvane/MemberListModel.h"
#include "corvane/RollIndexes.h"
#include "database/Connection.h"
#include "database/Query.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

class BenchDialogs : public SilentDialogs
{
public:
    void showReportPreview(const PreparedReport&) override {}
};

class ProgressPaints : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget &&
            widget->window()->objectName() == QLatin1String("workProgress"))
            ++paints;
        return false;
    }
    int paints = 0;
};

double figureShown()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == QLatin1String("workProgress")) {
            const auto* dialog = static_cast<QProgressDialog*>(window);
            return dialog->maximum() > 0 ? double(dialog->value()) / dialog->maximum() : 0;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc < 2)
        qFatal("usage: corvane-bench-index-build OLDER_ROLL [--on-window-thread]");
    const bool onWindowThread = argc > 2 && qstrcmp(argv[2], "--on-window-thread") == 0;
    const QString older = QString::fromLocal8Bit(argv[1]);
    const QString copy = older + QStringLiteral(".run.db");
    QFile::remove(copy);
    if (!QFile::copy(older, copy))
        qFatal("cannot copy the roll");
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        QFile file(copy);
        if (file.open(QIODevice::ReadWrite))
            fsync(file.handle());
    }
    Connection connection;
    connection.setDatabasePath(copy);
    connection.open();
    BenchDialogs dialogs;

    ProgressPaints paints;
    application.installEventFilter(&paints);
    QElapsedTimer clock;
    struct Sample
    {
        qint64 ms;
        double figure;
    };
    std::vector<Sample> samples;
    qint64 lastTick = 0;
    qint64 longestStop = 0;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStop = std::max(longestStop, now - lastTick);
        lastTick = now;
        ++ticks;
        samples.push_back({now, figureShown()});
    });
    const int missing = int(MemberListModel::missingIndexes(connection).size());
    clock.start();
    timer.start(16);
    if (onWindowThread) {
        const QStringList statements = MemberListModel::missingIndexes(connection);
        connection.startTransaction();
        for (const QString& statement : statements)
            Query(connection, statement).execute();
        connection.commit();
    } else {
        prepareRollIndexes(connection, dialogs);
    }
    const qint64 total = clock.elapsed();
    longestStop = std::max(longestStop, total - lastTick);
    timer.stop();
    if (!MemberListModel::missingIndexes(connection).isEmpty())
        qFatal("the indexes were not all built");

    // The figure shown against the share of the time gone, from the first sample with a figure.
    double worst = 0;
    QString quarters;
    int quarter = 1;
    for (const Sample& sample : samples) {
        if (sample.figure < 0)
            continue;
        const double share = double(sample.ms) / double(total);
        worst = std::max(worst, std::abs(sample.figure - share));
        if (quarter < 4 && share >= quarter * 0.25) {
            quarters += QStringLiteral(" %1%").arg(qRound(sample.figure * 100));
            ++quarter;
        }
    }
    std::printf("%-18s indexes %2d  %8.2f s  loop turns %5d  longest stop %6lld ms  progress paints %4d  "
                "figure at 1/4,1/2,3/4 of the time:%s  largest gap figure-time %.0f points\n",
                onWindowThread ? "window thread" : "worker+progress", missing, total / 1000.0, ticks,
                longestStop, paints.paints, qPrintable(quarters), worst * 100);
    connection.close();
    QFile::remove(copy);
    return 0;
}
