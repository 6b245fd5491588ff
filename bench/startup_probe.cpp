// corvane-startup-probe DATABASE [baseline]: starts as a whole process and ends as soon as the member
// list has been painted with lines. Without "baseline" it is the roll program's own start (data module,
// main window, list by name); with it, a plain QSqlQueryModel on the list statement in a QListView,
// which fetches rows as the view needs them. bench/run times the process from outside.

#include "core/Dialogs.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "corvane/Startup.h"
#include "corvane/uDataModule.h"
#include "corvane/uMainForm.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QListView>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
static QElapsedTimer G;

namespace {

class NoDialogs : public Dialogs
{
public:
    BoxButton showMessage(BoxKind, const QString& text, BoxButtons) override
    {
        qFatal("box: %s", qPrintable(text));
    }
    std::optional<QString> getOpenFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> getSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> getExistingDirectory(const FolderDialogRequest&) override { return std::nullopt; }
    void openWithShell(const QString&) override {}
    void showReportPreview(const PreparedReport&) override {}
    void showErrorReport(const QString& text) override { qFatal("error: %s", qPrintable(text)); }
};

// Ends the program after the first paint of a list viewport that shows lines.
class QuitOnFilledPaint : public QObject
{
public:
    explicit QuitOnFilledPaint(QAbstractItemView* view) : m_view(view)
    {
        view->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_view->model() && m_view->model()->rowCount() > 0) {
            fprintf(stderr, "paint %lld\n", G.elapsed());
            const bool result = QObject::eventFilter(watched, event);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return result;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* m_view;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", settings.filePath(QStringLiteral("data")).toUtf8());
    fprintf(stderr, "mainat %lld\n", QDateTime::currentMSecsSinceEpoch());
    G.start();
    QApplication application(argc, argv);
    fprintf(stderr, "app %lld\n", G.elapsed());
    const QString database = QString::fromLocal8Bit(argv[1]);
    const bool baseline = argc > 2 && qstrcmp(argv[2], "baseline") == 0;

    if (baseline) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(database);
        db.open();
        QSqlQueryModel model;
        model.setQuery(
            QStringLiteral("Select ID, LastName, FirstName, strftime('%Y', JoinCor) as YearJoin, cards "
                           "from cormaster order by lastname,firstname"),
            db);
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.resize(217, 465);
        QuitOnFilledPaint quit(&view);
        view.show();
        return application.exec();
    }

    RegistryStore& store = RegistryStore::user();
    store.createKey(CorvaneKey);
    store.setString(CorvaneKey, QStringLiteral("DataPath"), database);
    store.setString(CorvaneKey, QStringLiteral("Documents"), settings.filePath(QStringLiteral("documents")));
    fprintf(stderr, "reg %lld\n", G.elapsed());
    NoDialogs dialogs;
    TDM dm(dialogs);
    const std::unique_ptr<TfrmMainForm> window = startCorvane(dm, dialogs);
    QuitOnFilledPaint quit(window->findChild<QAbstractItemView*>(QStringLiteral("LBMembers")));
    fprintf(stderr, "started %lld\n", G.elapsed());
    window->show();
    int rc = application.exec();
    fprintf(stderr, "execend %lld\n", QDateTime::currentMSecsSinceEpoch());
    return rc;
}
