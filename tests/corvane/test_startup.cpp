// Start-up of the roll: the four paths, the connection, the tables in their order, and what the
// user sees when the settings or the database are not as they should be.

#include "PgTestServer.h"
#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "corvane/MemberListModel.h"
#include "corvane/RollIndexes.h"
#include "corvane/Startup.h"
#include "corvane/uDataModule.h"
#include "corvane/uMainForm.h"
#include "database/Query.h"
#include "database/ServerDatabase.h"
#include "database/ServerLocation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <sqlite3.h>

class TestStartup : public QObject
{
    Q_OBJECT

private:
    static QList<bool> openTables(const TDM& dm)
    {
        return {dm.FDTblMembers.isOpen(),   dm.FDTblNonMembers.isOpen(), dm.FDTblNoshow.isOpen(),
                dm.FDTblDeletions.isOpen(), dm.FDTblMaster.isOpen(),     dm.FDtblDocuments.isOpen()};
    }

    // A roll made before the list and the printed lists had indexes of their own (on a server, while the
    // list's held the flag), named as DataPath.
    static QString olderRoll(TestEnvironment& env)
    {
        const QString db = env.createDatabase();
        if (TestEnvironment::onServer()) {
            if (!env.server().psql(
                    parseServerLocation(db).database,
                    QStringLiteral("drop index CorMasterListLinesByName; drop index "
                                   "CorMasterPrintByStatusKey; drop index DeletionsListByName; "
                                   "create index CorMasterPrintByStatus on CorMaster (upper(Status)); "
                                   "create index CorMasterListByName on CorMaster (LastName, Cards); "
                                   "alter table CorMaster reset (fillfactor)")))
                qFatal("the older roll could not be made");
        } else {
            sqlite3* older = nullptr;
            if (sqlite3_open(db.toUtf8().constData(), &older) != SQLITE_OK ||
                sqlite3_exec(
                    older,
                    "drop index CorMasterListLinesByName; drop index CorMasterListLinesByCompany; "
                    "drop index CorMasterListLinesByJoinCor; drop index CorMasterListLinesByZip; drop "
                    "index CorMasterListLinesByCertificate; drop index CorMasterListFlagged; drop index "
                    "CorMasterListCount; drop index CorMasterPrintByCompany; drop index "
                    "CorMasterPrintByStatus; drop index CorMasterPrintBirthdays; drop index "
                    "CorMasterPrintAnniversaries",
                    nullptr, nullptr, nullptr) != SQLITE_OK)
                qFatal("the older roll could not be made: %s", sqlite3_errmsg(older));
            sqlite3_close(older);
        }
        env.writeSettings(db, QString(), QString(), QString());
        return db;
    }

    // Every index of the schema, and none it no longer has.
    static bool hasEveryIndex(Connection& connection)
    {
        if (!connection.isServer())
            return MemberListModel::missingIndexes(connection).isEmpty();
        Query present(connection,
                      QStringLiteral("select to_regclass('cormasterlistlinesbyname') is not null and "
                                     "to_regclass('cormasterprintbystatuskey') is not null and "
                                     "to_regclass('deletionslistbyname') is not null and "
                                     "to_regclass('cormasterprintbystatus') is null and "
                                     "to_regclass('cormasterlistbyname') is null"));
        present.open();
        return present.value(0, 0).toBool();
    }

    // Another program writing to the roll until it lets go: on a file, it holds the lock for writing;
    // on a server, a transaction of its own holds the members' table against a new index.
    class OtherProgram
    {
    public:
        explicit OtherProgram(const QString& roll)
        {
            if (TestEnvironment::onServer()) {
                QSqlDatabase server =
                    openServerDatabase(QStringLiteral("otherProgram"), parseServerLocation(roll));
                QSqlQuery hold(server);
                if (!hold.exec(QStringLiteral("begin")) ||
                    !hold.exec(QStringLiteral("lock table CorMaster in row exclusive mode")))
                    qFatal("the other program could not hold the roll");
            } else if (sqlite3_open(roll.toUtf8().constData(), &m_file) != SQLITE_OK ||
                       sqlite3_exec(m_file, "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK) {
                qFatal("the other program could not hold the roll");
            }
        }
        ~OtherProgram()
        {
            letGo();
            if (m_file)
                sqlite3_close(m_file);
            else
                QSqlDatabase::removeDatabase(QStringLiteral("otherProgram"));
        }
        OtherProgram(const OtherProgram&) = delete;
        OtherProgram& operator=(const OtherProgram&) = delete;

        void letGo()
        {
            if (m_file) {
                sqlite3_exec(m_file, "commit", nullptr, nullptr, nullptr);
                return;
            }
            QSqlDatabase server = QSqlDatabase::database(QStringLiteral("otherProgram"), false);
            if (server.isOpen()) {
                QSqlQuery(server).exec(QStringLiteral("commit"));
                server.close();
            }
        }

    private:
        sqlite3* m_file = nullptr;
    };

private Q_SLOTS:
    void allSettingsPresentOpensEveryTable()
    {
        TestEnvironment env;
        const QString db = env.createDatabase();
        env.writeSettings(db, env.path("reports"), env.path("backups"), env.path("documents"));
        ScriptedDialogs dialogs;
        TDM dm(dialogs);
        const auto window = startCorvane(dm, dialogs);
        QCOMPARE(dialogs.transcript, QStringList());
        QVERIFY(dm.FDConnection.isOpen());
        QCOMPARE(openTables(dm), QList<bool>(6, true));
        QCOMPARE(Permissions.DataPath, db);
        QCOMPARE(Permissions.Reports, env.path("reports"));
        QCOMPARE(Permissions.Backups, env.path("backups"));
        QCOMPARE(Permissions.Documents, env.path("documents"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Tavrel Software Ostrin FC Corvane "));
    }

    void missingKeyShowsFourBoxesThenTheConnectionError()
    {
        TestEnvironment env;
        ScriptedDialogs dialogs;
        TDM dm(dialogs);
        const auto window = startCorvane(dm, dialogs);
        QCOMPARE(dialogs.boxes.size(), 4);
        for (const auto& box : dialogs.boxes) {
            QCOMPARE(box.text, QStringLiteral("Key not found! Call SUPPORT!"));
            QCOMPARE(box.kind, BoxKind::Information);
            QCOMPARE(box.buttons, BoxButton::Ok | BoxButton::Cancel);
        }
        // Then the connection error; the main window's first list reports its own failure after it.
        QVERIFY(dialogs.transcript.size() >= 5);
        QVERIFY(dialogs.transcript.at(4).startsWith(QStringLiteral("REPORT: ")));
        QVERIFY(dialogs.transcript.at(4).contains(QStringLiteral("N/A")));
        QCOMPARE(Permissions.DataPath, QStringLiteral("N/A"));
        QCOMPARE(Permissions.Documents, QStringLiteral("N/A"));
        QVERIFY(!QFile::exists(QStringLiteral("N/A")));
        QVERIFY(window != nullptr);
        QCOMPARE(openTables(dm), QList<bool>(6, false));
    }

    void missingTableLeavesTheLaterTablesClosed()
    {
        TestEnvironment env;
        const QString db = env.createDatabase();
        {
            Connection raw(QStringLiteral("raw"));
            raw.setDatabasePath(db);
            raw.open();
            Query(raw, QStringLiteral("drop table noshow")).execute();
        }
        env.writeSettings(db, QString(), QString(), QString());
        ScriptedDialogs dialogs;
        TDM dm(dialogs);
        startCorvane(dm, dialogs);
        QCOMPARE(dialogs.errorReports.size(), 1);
        QVERIFY2(dialogs.errorReports.first().contains(QStringLiteral("noshow")),
                 qPrintable(dialogs.errorReports.first()));
        QCOMPARE(openTables(dm), (QList<bool>{true, true, false, false, false, false}));
    }

    void missingDocumentsValueReadsEmptyWithoutABox()
    {
        TestEnvironment env;
        const QString db = env.createDatabase();
        env.writeSettings(db, env.path("r"), env.path("b"));
        ScriptedDialogs dialogs;
        TDM dm(dialogs);
        dm.OnCreate();
        QCOMPARE(dialogs.boxes.size(), 0);
        QCOMPARE(Permissions.Documents, QString());
    }

    void aDatabaseThatIsNotThereIsReportedOnceAndNotCreated()
    {
        TestEnvironment env;
        const QString missing = env.path("gone/NewCorFile5.db");
        env.writeSettings(missing, QString(), QString(), QString());
        ScriptedDialogs dialogs;
        TDM dm(dialogs);
        startCorvane(dm, dialogs);
        QVERIFY(!dialogs.errorReports.isEmpty());
        QVERIFY(dialogs.errorReports.first().contains(missing));
        QVERIFY(!QFile::exists(missing));
    }

    // A database that cannot be opened (or is no roll) gives one report that names it and the way out;
    // the main window's list does not report the same again, and a locked file is waited for once.
    void aDatabaseThatCannotBeOpenedGivesOneReportNamingIt_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("wayOut");
        QTest::newRow("missing") << "missing"
                                 << "set \"Database Path\" in Setwarden";
        QTest::newRow("damaged") << "damaged"
                                 << "Compact and Repair";
        QTest::newRow("locked by another program") << "locked"
                                                   << "close it, then try again";
        QTest::newRow("an empty file") << "empty"
                                       << "set \"Database Path\" in Setwarden";
    }

    void aDatabaseThatCannotBeOpenedGivesOneReportNamingIt()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, wayOut);
        TestEnvironment env;
        QString db = env.path("gone.db");
        sqlite3* otherProgram = nullptr;
        if (trouble == QLatin1String("empty")) {
            CORVANE_SQLITE_FILE_ONLY();
            db = env.path("empty.db");
            QFile empty(db);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        } else if (trouble != QLatin1String("missing")) {
            CORVANE_SQLITE_FILE_ONLY();
            db = env.createDatabase();
            QCOMPARE(sqlite3_open(db.toUtf8().constData(), &otherProgram), SQLITE_OK);
            QCOMPARE(sqlite3_exec(otherProgram,
                                  trouble == QLatin1String("locked") ? "begin exclusive"
                                                                     : "pragma writable_schema = on; "
                                                                       "update sqlite_master set sql = 'x'",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
        }
        env.writeSettings(db, QString(), QString(), QString());
        ScriptedDialogs dialogs;
        TDM dm(dialogs);
        int waits = 0;
        dm.FDConnection.setLockWaitObserver([&] { ++waits; });
        const auto window = startCorvane(dm, dialogs);
        sqlite3_close(otherProgram);
        QCOMPARE(dialogs.errorReports.size(), 1);
        QVERIFY2(dialogs.errorReports.first().contains(db), qPrintable(dialogs.errorReports.first()));
        QVERIFY2(dialogs.errorReports.first().contains(wayOut, Qt::CaseInsensitive),
                 qPrintable(dialogs.errorReports.first()));
        QCOMPARE(waits, trouble == QLatin1String("locked") ? 1 : 0);
        QVERIFY(window != nullptr);
    }

    // No window is on screen while the database opens, so a note says what is waited for, but only
    // when there is a wait: a server to answer, a file that another program holds locked (here until
    // the wait has begun). A file that opens at once shows none.
    void theOpeningNoteShowsOnlyWhenTheOpenWaits_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("opens at once") << false;
        QTest::newRow("locked by another program for a moment") << true;
    }

    void theOpeningNoteShowsOnlyWhenTheOpenWaits()
    {
        QFETCH(bool, locked);
        TestEnvironment env;
        const QString db = env.createDatabase();
        sqlite3* otherProgram = nullptr;
        if (locked) {
            CORVANE_SQLITE_FILE_ONLY();
            QCOMPARE(sqlite3_open(db.toUtf8().constData(), &otherProgram), SQLITE_OK);
            QCOMPARE(sqlite3_exec(otherProgram, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        env.writeSettings(db, QString(), QString(), QString());
        NotesShown notes;
        ScriptedDialogs dialogs;
        TDM dm(dialogs);
        QStringList onScreenWhileWaiting;
        dm.FDConnection.setLockWaitObserver([&] {
            onScreenWhileWaiting = notes.onScreen();
            sqlite3_exec(otherProgram, "commit", nullptr, nullptr, nullptr);
        });
        const auto window = startCorvane(dm, dialogs);
        sqlite3_close(otherProgram);
        QCOMPARE(dialogs.transcript, QStringList());
        const QStringList note{QStringLiteral("Opening the database ...")};
        QCOMPARE(onScreenWhileWaiting, locked ? note : QStringList());
        QCOMPARE(notes.shown, locked || TestEnvironment::onServer() ? note : QStringList());
        QCOMPARE(notes.onScreen(), QStringList());
        QVERIFY(dm.FDConnection.isOpen());
    }

    // A roll made before the list and the printed lists had indexes of their own gets them at its
    // first start on a thread of their own: a progress window shows the note and is painted while the
    // event loop turns. Another program holds the roll until a timer of this thread lets it go, a while
    // after the progress window showed: the build waits for it and ends after it, well before the
    // engine's wait for a lock would give up. The next start has nothing to add and shows nothing.
    void anOlderRollGetsItsIndexesOnceWithProgress()
    {
        TestEnvironment env;
        const QString db = olderRoll(env);
        OtherProgram otherProgram(db);
        QElapsedTimer clock;
        QTimer release;
        release.setSingleShot(true);
        qint64 letGo = -1;
        bool paintedWhileHeld = false;
        const NotesShown* watching = nullptr;
        QObject::connect(&release, &QTimer::timeout, [&] {
            paintedWhileHeld = watching->progressPainted;
            letGo = clock.elapsed();
            otherProgram.letGo();
        });
        for (const QStringList& expected :
             {QStringList{QString::fromUtf8(PreparingRollNote)}, QStringList()}) {
            NotesShown notes;
            watching = &notes;
            notes.onProgressShown = [&](QWidget*) { release.start(300); };
            ScriptedDialogs dialogs;
            TDM dm(dialogs);
            clock.start();
            const auto window = startCorvane(dm, dialogs);
            const qint64 started = clock.elapsed();
            QCOMPARE(dialogs.transcript, QStringList());
            QCOMPARE(notes.progressShown, expected);
            QCOMPARE(notes.progressPainted, !expected.isEmpty());
            QCOMPARE(notes.onScreen(), QStringList());
            QVERIFY(hasEveryIndex(dm.FDConnection));
            if (!expected.isEmpty()) {
                QVERIFY(paintedWhileHeld);
                QVERIFY2(
                    letGo >= 0 && started >= letGo && started - letGo < 4000,
                    qPrintable(QStringLiteral("let go at %1 ms, started at %2 ms").arg(letGo).arg(started)));
            }
        }
    }

    // A roll that could not be prepared (another program holding it all along, or Cancel pressed)
    // is used as it was, after a box that says so; the next start prepares it.
    void anUnpreparedRollIsUsedAsItWas_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("held by another program")
            << false << int(BoxKind::Warning) << "another program is using it";
        QTest::newRow("cancelled") << true << int(BoxKind::Information)
                                   << "stopped and the roll left as it was";
    }

    void anUnpreparedRollIsUsedAsItWas()
    {
        CORVANE_SQLITE_FILE_ONLY();
        QFETCH(bool, cancel);
        QFETCH(int, kind);
        QFETCH(QString, says);
        TestEnvironment env;
        const QString db = olderRoll(env);
        auto otherProgram = std::make_unique<OtherProgram>(db);
        {
            NotesShown notes;
            if (cancel)
                notes.onProgressShown = [](QWidget* progress) {
                    QTimer::singleShot(0, progress,
                                       [progress] { progress->findChild<QPushButton*>()->click(); });
                };
            ScriptedDialogs dialogs;
            TDM dm(dialogs);
            const auto window = startCorvane(dm, dialogs);
            QCOMPARE(dialogs.boxes.size(), 1);
            QCOMPARE(int(dialogs.boxes.at(0).kind), kind);
            QVERIFY2(dialogs.boxes.at(0).text.contains(says), qPrintable(dialogs.boxes.at(0).text));
            QCOMPARE(dialogs.errorReports, QStringList());
            QVERIFY(!hasEveryIndex(dm.FDConnection));
            QVERIFY(dm.FDConnection.isOpen());
        }
        otherProgram.reset();
        ScriptedDialogs dialogs;
        TDM dm(dialogs);
        const auto window = startCorvane(dm, dialogs);
        QCOMPARE(dialogs.transcript, QStringList());
        QVERIFY(hasEveryIndex(dm.FDConnection));
    }

private:
    // The texts of the wait notes (windows of their own) shown while it lives, and of those on screen;
    // the labels of the progress windows shown, and whether one was painted.
    class NotesShown : public QObject
    {
    public:
        NotesShown() { qApp->installEventFilter(this); }
        ~NotesShown() override { qApp->removeEventFilter(this); }

        static QStringList onScreen()
        {
            QStringList texts;
            for (const QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                if (window->objectName() == QLatin1String("waitNote"))
                    texts.append(static_cast<const QLabel*>(window)->text());
                if (window->objectName() == QLatin1String("workProgress"))
                    texts.append(static_cast<const QProgressDialog*>(window)->labelText());
            }
            return texts;
        }

        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("waitNote"))
                shown.append(static_cast<QLabel*>(watched)->text());
            if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("workProgress")) {
                auto* progress = static_cast<QProgressDialog*>(watched);
                progressShown.append(progress->labelText());
                if (onProgressShown)
                    onProgressShown(progress);
            }
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Paint && widget &&
                widget->window()->objectName() == QLatin1String("workProgress"))
                progressPainted = true;
            return QObject::eventFilter(watched, event);
        }

        QStringList shown;
        QStringList progressShown;
        bool progressPainted = false;
        std::function<void(QWidget*)> onProgressShown;
    };
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
