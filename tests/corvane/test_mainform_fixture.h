#pragma once

// A roll on a real database file: members and documents written straight into the file, then the
// main window started the way the program starts it, shown offscreen and driven like a user would.

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "core/Clock.h"
#include "corvane/Startup.h"
#include "corvane/uDataModule.h"
#include "corvane/uMainForm.h"
#include "database/Connection.h"
#include "database/Query.h"
#include "gui/DateBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include <memory>
#include <source_location>

// 3 March 2024, 14:05:09: "today" of every roll test.
inline QDateTime fixedNow()
{
    return QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9));
}

inline QString dateText(const QDate& date)
{
    return QLocale().toString(date, DateBox::displayFormat());
}

class Roll
{
public:
    Roll()
    {
        setClockForTesting([] { return fixedNow(); });
        databasePath = env.createDatabase();
        documentsPath = QDir::toNativeSeparators(env.path(QStringLiteral("data/Documents")));
        QDir().mkpath(documentsPath);
        env.writeSettings(databasePath, env.path(QStringLiteral("reports")),
                          env.path(QStringLiteral("backups")), documentsPath);
        direct.setDatabasePath(databasePath);
        direct.open();
    }

    ~Roll()
    {
        window.reset();
        dm.reset();
        direct.close();
        setClockForTesting({});
    }

    // Starts the program's data module and main window, and shows the window.
    void start()
    {
        dm = std::make_unique<TDM>(dialogs);
        window = startCorvane(*dm, dialogs);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the main window was not shown");
    }

    // Inserts a member with the given columns; gives its ID.
    int addMember(const QVariantMap& columns) { return insert(QStringLiteral("CorMaster"), columns); }

    int addDocument(int memberId, const QString& path)
    {
        return insert(QStringLiteral("Documents"),
                      {{QStringLiteral("ID"), memberId}, {QStringLiteral("Document_Name"), path}});
    }

    int insert(const QString& table, const QVariantMap& columns)
    {
        QStringList names;
        QStringList params;
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names.append(it.key());
            params.append(QLatin1Char(':') + it.key());
        }
        Query query(direct, QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(table, names.join(u','), params.join(u',')));
        bind(query, columns);
        query.execute();
        return int(query.lastInsertId());
    }

    // Runs a change through the fixture's own connection, as another desk would.
    void execute(const QString& sql, const QVariantMap& binds = {})
    {
        Query query(direct, sql);
        bind(query, binds);
        query.execute();
    }

    // Another program's rule on the roll: a change `event` ("delete", "update of Cards") of `table`,
    // where `when` holds of the new row if given, fails with `message`. Written for the engine at hand.
    void addRefusal(const QString& name, const QString& table, const QString& event, const QString& message,
                    const QString& when = QString())
    {
        if (TestEnvironment::onServer()) {
            execute(QStringLiteral("create function %1() returns trigger language plpgsql as "
                                   "$$ begin raise exception '%2'; end $$")
                        .arg(name, message));
            execute(QStringLiteral("create trigger %1 before %2 on %3 for each row %4 execute function %1()")
                        .arg(name, event, table,
                             when.isEmpty() ? QString() : QStringLiteral("when (%1)").arg(when)));
            return;
        }
        execute(QStringLiteral("create trigger %1 before %2 on %3 %4 begin select raise(abort, '%5'); end")
                    .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("when ") + when,
                         message));
    }

    void removeRefusal(const QString& name, const QString& table)
    {
        execute(TestEnvironment::onServer() ? QStringLiteral("drop trigger %1 on %2").arg(name, table)
                                            : QStringLiteral("drop trigger %1").arg(name));
    }

    // All rows of a statement, each as column name -> value; dates as their stored text.
    QList<QVariantMap> rows(const QString& sql, const QVariantMap& binds = {})
    {
        Query query(direct, sql);
        bind(query, binds);
        query.open();
        QList<QVariantMap> result;
        for (int row = 0; row < query.recordCount(); ++row) {
            QVariantMap values;
            for (int column = 0; column < query.fieldCount(); ++column) {
                // Dates as the file stores them, whatever engine holds the roll.
                QVariant value = query.value(row, column);
                if (value.typeId() == QMetaType::QDateTime)
                    value = storedDateText(value.toDateTime().date(), value.toDateTime().time());
                values.insert(query.fieldNames().at(column), value);
            }
            result.append(values);
        }
        return result;
    }

    QVariantMap member(int id)
    {
        const auto found =
            rows(QStringLiteral("select * from CorMaster where ID = :id"), {{QStringLiteral("id"), id}});
        return found.value(0);
    }

    int count(const QString& table)
    {
        return rows(QStringLiteral("select count(*) as n from ") + table)
            .value(0)
            .value(QStringLiteral("n"))
            .toInt();
    }

    template <typename T = QWidget> T* widget(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no widget %s", name);
        return found;
    }

    QLineEdit* box(const char* name) const { return widget<QLineEdit>(name); }
    QAbstractButton* button(const char* name) const { return widget<QAbstractButton>(name); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Replaces a box's text by typing, so validators apply as they would to a user.
    void type(const char* name, const QString& text) const
    {
        QLineEdit* edit = box(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    QAbstractItemView* list() const { return widget<QAbstractItemView>("LBMembers"); }

    QStringList lines() const
    {
        QStringList texts;
        const QAbstractItemModel* model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, 0).data().toString());
        return texts;
    }

    // Clicks the list line that carries the member's ID; without one, ends the test program naming
    // the step that asked for it.
    void pick(int id, std::source_location step = std::source_location::current()) const
    {
        const QStringList texts = lines();
        for (int row = 0; row < texts.size(); ++row) {
            QStringList tokens = texts[row].split(u' ');
            if (tokens.first() == QLatin1String("True"))
                tokens = tokens.mid(2);
            if (tokens.first() == QString::number(id)) {
                clickRow(row);
                return;
            }
        }
        qFatal("%s(%u): no line for member %d", step.file_name(), step.line(), id);
    }

    void clickRow(int row) const
    {
        const QModelIndex index = list()->model()->index(row, 0);
        list()->scrollTo(index);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(index).center());
    }

    bool hasSelectedLine() const { return list()->selectionModel()->hasSelection(); }

    QTableView* grid() const { return widget<QTableView>("rDBDocumentGrid"); }

    // Enabled state of Add, Save, Cancel, Delete, Add Document, Remove Document.
    QList<bool> editorButtons() const
    {
        QList<bool> enabled;
        for (const char* name :
             {"BtnAdd", "BtnSave", "BtnCancel", "BtnDelete", "BtnAddDocument", "BtnRemoveDocument"})
            enabled.append(button(name)->isEnabled());
        return enabled;
    }

    TestEnvironment env;
    ScriptedDialogs dialogs;
    QString databasePath;
    QString documentsPath;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmMainForm> window;

private:
    static void bind(Query& query, const QVariantMap& values)
    {
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.value().isNull()) {
                query.bindDateTime(it.key(), QDateTime()); // binds NULL
                continue;
            }
            switch (it.value().typeId()) {
            case QMetaType::Int:
                query.bindInteger(it.key(), it.value().toInt());
                break;
            case QMetaType::Bool:
                query.bindBoolean(it.key(), it.value().toBool());
                break;
            case QMetaType::QDateTime:
                query.bindDateTime(it.key(), it.value().toDateTime());
                break;
            default:
                query.bindText(it.key(), it.value().toString());
            }
        }
    }

    // A second connection to the roll, as another program would have: what the tests write and read
    // behind the window's back.
    Connection direct{QStringLiteral("roll-fixture")};
};

// The stored form of a date as the program binds it, whatever the local time zone.
inline QVariant storedDate(const QDate& date)
{
    return QString(date.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"));
}

inline QDateTime storedMoment(const QVariant& stored)
{
    return QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
}
