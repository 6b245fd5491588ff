// After a save or a deletion the roll is listed by name. The window carries its own change into a
// list by name instead of listing the whole roll again; what it shows must be exactly what listing
// again gives, for names that differ only in case, equal names, empty and missing names.
// The list reads its lines window by window as the view asks for them; read in any order, they must
// be exactly the lines of the list statement run whole, in every order. A line far from those read,
// and the row of a member found by typing, come from the places the list keeps in the order (made
// every few rows here, so that a short roll has many), which must follow every change.

#include "test_mainform_fixture.h"

#include "corvane/MemberListModel.h"
#include "database/Query.h"
#include "database/Statements.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSet>
#include <QStringListModel>

#include <functional>

namespace {

const QString NameOrder = QStringLiteral("order by lastname,firstname");
const QString ListStatement =
    QStringLiteral("Select ID, LastName, FirstName, Year(JoinCor) as YearJoin, cards from cormaster ");
const QStringList Orders = {NameOrder, QStringLiteral("order by company ASC"),
                            QStringLiteral("order by joincor ASC"), QStringLiteral("order by zip ASC"),
                            QStringLiteral("order by certificate ASC")};

QVariantMap member(const QVariant& last, const QVariant& first, bool flagged = false,
                   const QVariant& joinCor = QVariant())
{
    return {{QStringLiteral("LastName"), last},
            {QStringLiteral("Firstname"), first},
            {QStringLiteral("Cards"), flagged},
            {QStringLiteral("JoinCor"), joinCor}};
}

// A roll big enough for many windows of lines, with many equal keys, NULLs and names that differ only
// in case in every order.
void addCrowd(Roll& roll, int members)
{
    const QVariant none;
    const QVariantList lastNames = {"Smith",     "smith", "SMITH", "Abbott",
                                    "Van Buren", "",      none,    QStringLiteral("Émile"),
                                    "Zeta",      "abbott"};
    const QVariantList firstNames = {"John", "john", "", none, "Ann", "Zed"};
    const QVariantList companies = {none, "Engine 1", "engine 1", "Ladder", ""};
    roll.rows(QStringLiteral("begin"));
    for (int i = 0; i < members; ++i) {
        const int mix = (i * 7919) % 9973;
        const QVariant joined =
            mix % 5 == 0 ? none : QVariant(storedDate(QDate(1960 + mix % 40, 1 + mix % 12, 1)));
        roll.addMember(
            {{QStringLiteral("LastName"), lastNames.at(mix % lastNames.size())},
             {QStringLiteral("Firstname"), firstNames.at(mix % firstNames.size())},
             {QStringLiteral("Company"), companies.at(mix % companies.size())},
             {QStringLiteral("Zip"),
              mix % 7 == 0 ? none : QVariant(QStringLiteral("%1").arg(mix % 13, 5, 10, QChar(u'0')))},
             {QStringLiteral("Certificate"), mix % 11 == 0 ? none : QVariant(mix % 17)},
             {QStringLiteral("JoinCor"), joined},
             {QStringLiteral("Cards"), mix % 3 == 0}});
    }
    roll.rows(QStringLiteral("commit"));
}

// The lines and card count of the list statement run whole on the program's connection, as listing
// it line by line gives them.
std::pair<QStringList, QString> fullListing(Roll& roll, const QString& order)
{
    // Members equal in the order come by ID, as the list shows them (a server gives ties in no order).
    Query rows(roll.dm->FDConnection, ListStatement + listOrderFor(dialectOf(roll.dm->FDConnection), order) +
                                          QStringLiteral(", ID"));
    rows.open();
    QStringList lines;
    int flagged = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        const bool flag = rows.field(QStringLiteral("cards")).toBool();
        flagged += flag ? 1 : 0;
        lines.append((flag ? QStringLiteral("True - ") : QString()) + rows.fieldText(QStringLiteral("ID")) +
                     u' ' + rows.fieldText(QStringLiteral("LastName")) + u' ' +
                     rows.fieldText(QStringLiteral("FirstName")) +
                     rows.fieldText(QStringLiteral("YearJoin")));
    }
    return {lines, QString::number(flagged)};
}

// The list's lines read in a scattered order (from the middle, the end, backwards), so that windows
// are read continuing from a neighbour on either side and counted in from either end.
QStringList scatteredLines(const QAbstractItemModel& model)
{
    const int count = model.rowCount();
    QStringList lines(count);
    QList<int> rows;
    for (int row : {count / 2, count - 1, count / 2 - 1, 0})
        if (row >= 0 && row < count)
            rows.append(row);
    for (int step = 0; step < count; ++step)
        rows.append(int((qint64(step) * 7 + count / 3) % count));
    for (int row = count - 1; row >= 0; --row)
        rows.append(row);
    for (int row : rows)
        lines[row] = model.index(row, 0).data().toString();
    return lines;
}

// Lines far from each other read first, and members found by typing the start of their lines (the
// number and a blank) from the top, after the list is made again without reading the roll anew and
// the window waited a while (the list fills in places as it waits): from the places the list keeps,
// each where the whole listing has it. Gives the first that is not, or an empty text.
QString farLinesAndFoundRowsAgree(Roll& roll)
{
    roll.window->PrepareListBox(NameOrder);
    for (int turn = 0; turn < 100; ++turn)
        QCoreApplication::processEvents();
    const QStringList lines = fullListing(roll, NameOrder).first;
    const QAbstractItemModel& model = *roll.list()->model();
    const int count = int(lines.size());
    if (model.rowCount() != count)
        return QStringLiteral("%1 lines listed, the whole listing has %2").arg(model.rowCount()).arg(count);
    for (int row : {count / 2, count - 1, count / 5, count * 4 / 5}) {
        const QString shown = model.index(row, 0).data().toString();
        if (shown != lines.at(row))
            return QStringLiteral("far line %1 is \"%2\", the whole listing has \"%3\"")
                .arg(row)
                .arg(shown, lines.at(row));
    }
    static const QRegularExpression start(QStringLiteral("^(True - )?-?\\d+ "));
    for (int row = 0; row < count; row += 47) {
        const QString text = start.match(lines.at(row)).captured();
        const int found = model.match(model.index(0, 0), Qt::DisplayRole, text).value(0).row();
        if (found != row)
            return QStringLiteral("\"%1\" at row %2, found at %3").arg(text).arg(row).arg(found);
    }
    return {};
}

// The first row where the lines shown and the whole listing part, or an empty text when they agree.
QString firstDivergence(const QStringList& shown, const QStringList& listing)
{
    for (qsizetype row = 0; row < std::min(shown.size(), listing.size()); ++row) {
        if (shown.at(row) != listing.at(row))
            return QStringLiteral("row %1 is \"%2\", the whole listing has \"%3\"")
                .arg(row)
                .arg(shown.at(row), listing.at(row));
    }
    if (shown.size() != listing.size())
        return QStringLiteral("%1 lines shown, the whole listing has %2")
            .arg(shown.size())
            .arg(listing.size());
    return {};
}

// A divergence found at a step, named by the step; empty when there is none.
QString at(const QString& step, const QString& divergence)
{
    return divergence.isEmpty() ? divergence : step + QStringLiteral(": ") + divergence;
}

} // namespace

// Fails the test at the line of the step that calls it when the divergence text it is given is not
// empty, and stops the test there as well when a check made during the step (the model tester's)
// failed: one fault is one failure, named by the step that shows it.
#define VERIFY_AGREES(divergence)                                                                            \
    do {                                                                                                     \
        const QString differs = (divergence);                                                                \
        if (!differs.isEmpty())                                                                              \
            QFAIL(qPrintable(differs));                                                                      \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

class TestMainFormList : public QObject
{
    Q_OBJECT

private:
    // The list as shown, and as listing the roll again by name shows it, with their card counts: the
    // first difference, or an empty text.
    static QString compareWithListingAgain(Roll& roll)
    {
        const QStringList shown = roll.lines();
        const QString count = roll.box("edtCardCount")->text();
        if (roll.hasSelectedLine())
            return QStringLiteral("a line is selected");
        const auto [lines, flagged] = fullListing(roll, NameOrder);
        if (const QString divergence = firstDivergence(shown, lines); !divergence.isEmpty())
            return divergence;
        if (count != flagged)
            return QStringLiteral("card count %1, the whole listing has %2").arg(count, flagged);
        roll.window->PrepareListBox(NameOrder);
        if (const QString divergence =
                at(QStringLiteral("listed again"), firstDivergence(roll.lines(), shown));
            !divergence.isEmpty())
            return divergence;
        if (count != roll.box("edtCardCount")->text())
            return QStringLiteral("card count %1, listed again %2")
                .arg(count, roll.box("edtCardCount")->text());
        return {};
    }

    // Listing the roll runs the list statement on the members query; a marker left there shows
    // whether the window listed again or carried its change into the list.
    static void markMembersQuery(Roll& roll) { roll.dm->FDGetMembers.setSql(QStringLiteral("-- marker")); }
    static bool listedAgain(Roll& roll) { return roll.dm->FDGetMembers.sql() != QStringLiteral("-- marker"); }

    // Saves a new text in one box of the member; the boxes shown, or an empty text.
    static QString save(Roll& roll, int id, const char* box, const QString& text,
                        std::source_location step = std::source_location::current())
    {
        roll.pick(id, step);
        roll.box(box)->setText(text);
        markMembersQuery(roll);
        roll.click("BtnSave");
        return roll.dialogs.transcript.join(u'\n');
    }

private Q_SLOTS:
    void initTestCase() { MemberListModel::setPlaceStride(40); }

    void savesAndDeletionsListAsListingAgainWould()
    {
        Roll roll;
        const QVariant none;
        const int smith = roll.addMember(member("smith", "John", false, storedDate(QDate(1998, 6, 1))));
        roll.addMember(member("Smith", "john", true));
        const int shouting = roll.addMember(member("SMITH", "John"));
        roll.addMember(member("", "Ann"));
        const int nameless = roll.addMember(member(none, "Zed", true));
        roll.addMember(member(QStringLiteral("Émile"), "Zola"));
        const int vanBuren =
            roll.addMember(member("Van Buren", "Robert", true, storedDate(QDate(1972, 1, 1))));
        roll.addMember(member("van buren", none));
        roll.addMember(member("Zeta", "Al"));
        roll.start();
        QAbstractItemModelTester tester(roll.list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);

        VERIFY_AGREES(save(roll, shouting, "sedtLastName", QStringLiteral("smith")));
        // Nobody else changed the roll meanwhile (on a server too, by its change marker): the saved line
        // is carried into the list without listing again.
        QVERIFY(!listedAgain(roll));
        VERIFY_AGREES(compareWithListingAgain(roll));
        VERIFY_AGREES(save(roll, nameless, "sedtLastName", QStringLiteral("Aaron")));
        VERIFY_AGREES(compareWithListingAgain(roll));
        VERIFY_AGREES(save(roll, smith, "sEdtJoinCor", QString()));
        VERIFY_AGREES(compareWithListingAgain(roll));
        VERIFY_AGREES(save(roll, vanBuren, "sedtFirstName", QStringLiteral("émile")));
        VERIFY_AGREES(compareWithListingAgain(roll));

        roll.click("BtnAdd");
        roll.type("sedtLastName", QStringLiteral("SMITH"));
        roll.type("sedtFirstName", QStringLiteral("John"));
        markMembersQuery(roll);
        roll.click("BtnSave");
        QVERIFY(!listedAgain(roll));
        VERIFY_AGREES(compareWithListingAgain(roll));

        roll.pick(vanBuren);
        roll.type("sDeleteReason", QStringLiteral("Moved away"));
        roll.dialogs.setNextAnswer(BoxButton::Yes);
        markMembersQuery(roll);
        roll.click("BtnDelete");
        QVERIFY(!listedAgain(roll));
        VERIFY_AGREES(compareWithListingAgain(roll));
        QVERIFY(!roll.lines().join(u'\n').contains(QStringLiteral("Robert")));

        roll.click("BtnAdd");
        roll.click("BtnCancel");
        VERIFY_AGREES(compareWithListingAgain(roll));
    }

    void everyOrderReadInWindowsIsTheWholeListing()
    {
        Roll roll;
        addCrowd(roll, 1100);
        roll.start();
        QAbstractItemModelTester tester(roll.list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QString& order : Orders) {
            roll.window->PrepareListBox(order);
            const auto [lines, flagged] = fullListing(roll, order);
            VERIFY_AGREES(at(order, firstDivergence(scatteredLines(*roll.list()->model()), lines)));
            QCOMPARE(roll.box("edtCardCount")->text(), flagged);
        }
    }

    // Changes of members far apart in a long list: moved by a new name (to a place whose lines were
    // read or not), kept in place, added, deleted; in the list by name, in another order, and after
    // scrolling away from the changed member.
    void changesInALongListListAsListingAgainWould()
    {
        Roll roll;
        addCrowd(roll, 1100);
        roll.start();
        QAbstractItemModelTester tester(roll.list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto idOf = [](const QString& line) {
            return QString(line).remove(QStringLiteral("True - ")).section(u' ', 0, 0).toInt();
        };
        // The members whose lines the list has shown since it was listed.
        QSet<int> shown;
        // The lines at both ends and in the middle, as a user scrolling there would have read them.
        const auto readEnds = [&] {
            const QAbstractItemModel& model = *roll.list()->model();
            for (int row : {0, model.rowCount() / 2, model.rowCount() - 1})
                shown.insert(idOf(model.index(row, 0).data().toString()));
        };
        // Clicks the member's line found in the whole listing, so that the list reads only the lines
        // around it and those read before; then lists anew after comparing.
        const auto pickAlone = [&](int id) {
            readEnds();
            const QStringList lines = fullListing(roll, NameOrder).first;
            for (int row = 0; row < lines.size(); ++row) {
                if (QString(lines[row])
                        .remove(QStringLiteral("True - "))
                        .startsWith(QString::number(id) + u' '))
                    roll.clickRow(row);
            }
            shown.insert(id);
        };
        // The place the list announced for the member it moved or added, as the row it ends up on.
        QSignalSpy inserted(roll.list()->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(roll.list()->model(), &QAbstractItemModel::rowsMoved);
        QSignalSpy listedAgain(roll.list()->model(), &QAbstractItemModel::modelReset);
        const auto announcedRowIsItsPlace = [&](int id) -> QString {
            // Only a server roll lists again to place a line among unread ones: it orders text by
            // its own collation.
            if (!listedAgain.isEmpty()) {
                listedAgain.clear();
                inserted.clear();
                moved.clear();
                return TestEnvironment::onServer() ? QString() : QStringLiteral("listed again to place it");
            }
            int announced = -1;
            if (!inserted.isEmpty())
                announced = inserted.last().at(1).toInt();
            if (!moved.isEmpty()) {
                const int from = moved.last().at(1).toInt();
                const int to = moved.last().at(4).toInt();
                announced = to > from ? to - 1 : to;
            }
            const QStringList lines = fullListing(roll, NameOrder).first;
            int place = -1;
            for (int row = 0; row < lines.size(); ++row) {
                if (QString(lines[row])
                        .remove(QStringLiteral("True - "))
                        .startsWith(QString::number(id) + u' '))
                    place = row;
            }
            // A member that keeps its place is announced as changed only.
            if (inserted.isEmpty() && moved.isEmpty())
                announced = place;
            // Among lines the list has not read, any row of them will do: they are read where they
            // stand when shown. No line shown may lie between the announced row and the place.
            inserted.clear();
            moved.clear();
            for (int row = std::min(announced, place); row <= std::max(announced, place); ++row) {
                const int between = idOf(lines.value(row));
                if (between != id && shown.contains(between))
                    return QStringLiteral("announced at row %1, placed at %2, past the shown line of %3")
                        .arg(announced)
                        .arg(place)
                        .arg(between);
            }
            return {};
        };
        // Every line read in a scattered order, far lines and found rows, the list as listing it again
        // would give it: the first difference, or an empty text. Then the list is made anew.
        const auto compareAndStartAfresh = [&]() -> QString {
            const int count = roll.list()->model()->rowCount();
            QString divergence =
                firstDivergence(scatteredLines(*roll.list()->model()), fullListing(roll, NameOrder).first);
            if (divergence.isEmpty() && count != roll.list()->model()->rowCount())
                divergence = QStringLiteral("reading the lines changed their number");
            if (divergence.isEmpty())
                divergence = farLinesAndFoundRowsAgree(roll);
            if (divergence.isEmpty())
                divergence = compareWithListingAgain(roll);
            roll.window->PrepareListBox(NameOrder);
            shown.clear();
            return divergence;
        };
        struct Edit
        {
            int id;
            const char* box;
            QString text;
        };
        const QList<Edit> edits = {
            {900, "sedtLastName", QStringLiteral("Aardvark")},
            {3, "sedtLastName", QStringLiteral("zzz")},
            {500, "sEdtTown", QStringLiteral("Ostrin")},
            {501, "sedtFirstName", QStringLiteral("Zed")},
            {7, "sedtLastName", QString()},
            {1000, "sedtLastName", QStringLiteral("Mm")},
            {10, "sedtLastName", QStringLiteral("Smith")},
            // Between "Abbott" and "SMITH" with letters folded, after them by bytes.
            {20, "sedtLastName", QStringLiteral("bob")},
            // Beside "Abbott" by a server's collation, after "Zeta" by SQLite's.
            {30, "sedtLastName", QStringLiteral("Ávila")},
        };
        for (const Edit& edit : edits) {
            pickAlone(edit.id);
            roll.box(edit.box)->setText(edit.text);
            inserted.clear();
            moved.clear();
            listedAgain.clear();
            roll.click("BtnSave");
            const QString step = QStringLiteral("member %1 saved with %2 \"%3\"")
                                     .arg(edit.id)
                                     .arg(QString::fromLatin1(edit.box), edit.text);
            if (QString::fromLatin1(edit.box) == QLatin1String("sedtLastName"))
                VERIFY_AGREES(at(step, announcedRowIsItsPlace(edit.id)));
            VERIFY_AGREES(at(step, compareAndStartAfresh()));
        }
        for (const char* last : {"Abbott", "Zz", "Mm", "Smith"}) {
            roll.click("BtnAdd");
            roll.type("sedtLastName", QString::fromLatin1(last));
            readEnds();
            inserted.clear();
            moved.clear();
            listedAgain.clear();
            roll.click("BtnSave");
            const QString step = QStringLiteral("member added as \"%1\"").arg(QString::fromLatin1(last));
            VERIFY_AGREES(at(
                step, announcedRowIsItsPlace(roll.rows(QStringLiteral("select max(ID) as n from CorMaster"))
                                                 .value(0)
                                                 .value(QStringLiteral("n"))
                                                 .toInt())));
            VERIFY_AGREES(at(step, compareAndStartAfresh()));
        }
        for (int id : {4, 600, 1099}) {
            pickAlone(id);
            roll.type("sDeleteReason", QStringLiteral("Moved away"));
            roll.dialogs.setNextAnswer(BoxButton::Yes);
            roll.click("BtnDelete");
            VERIFY_AGREES(at(QStringLiteral("member %1 deleted").arg(id), compareAndStartAfresh()));
        }
        QVERIFY2(roll.dialogs.transcript.size() == 3, qPrintable(roll.dialogs.transcript.join(u'\n')));

        // Scrolled far from the member it saves, in another order, and after another program's change.
        roll.window->PrepareListBox(Orders[1]);
        pickAlone(20);
        roll.list()->scrollToBottom();
        roll.box("sedtLastName")->setText(QStringLiteral("Quincy"));
        roll.click("BtnSave");
        VERIFY_AGREES(compareAndStartAfresh());
        pickAlone(30);
        roll.list()->scrollToBottom();
        roll.box("sedtLastName")->setText(QStringLiteral("Abe"));
        roll.click("BtnSave");
        VERIFY_AGREES(compareAndStartAfresh());
        roll.addMember(member("Aaa", "Other program"));
        pickAlone(40);
        roll.box("sedtFirstName")->setText(QStringLiteral("Bea"));
        roll.click("BtnSave");
        VERIFY_AGREES(compareAndStartAfresh());
        // Another program deletes one member and flags another (the card count moves) while the list
        // shows lines around them.
        pickAlone(50);
        roll.rows(QStringLiteral("delete from CorMaster where ID = 51"));
        roll.rows(QStringLiteral("update CorMaster set Cards = not (Cards <> 0) where ID = 52"));
        roll.box("sedtLastName")->setText(QStringLiteral("Aab"));
        roll.click("BtnSave");
        VERIFY_AGREES(compareAndStartAfresh());
        // Another program adds a member near the top, and this window only lists the roll again.
        roll.addMember(member("Aaa", "Third program"));
        VERIFY_AGREES(farLinesAndFoundRowsAgree(roll));
        VERIFY_AGREES(compareAndStartAfresh());

        // Members whose lines were not read since the roll was listed anew while the editor showed
        // them: a flagged member deleted (the card count drops) while lines at both ends and in the
        // middle have been read, another member saved while only the first lines have.
        const int flagged =
            roll.rows(QStringLiteral("select min(ID) as n from CorMaster where Cards <> 0 and ID > 550"))
                .value(0)
                .value(QStringLiteral("n"))
                .toInt();
        pickAlone(flagged);
        roll.window->PrepareListBox(NameOrder);
        readEnds();
        roll.type("sDeleteReason", QStringLiteral("Moved away"));
        roll.dialogs.setNextAnswer(BoxButton::Yes);
        roll.click("BtnDelete");
        VERIFY_AGREES(compareAndStartAfresh());
        pickAlone(560);
        roll.window->PrepareListBox(NameOrder);
        roll.box("sedtLastName")->setText(QStringLiteral("Aaaa"));
        roll.click("BtnSave");
        VERIFY_AGREES(compareAndStartAfresh());
    }

    // A member saved onto the very row of a place the list keeps, just before the member standing
    // there among lines read, moves that place down a row: the lines read from it and the rows of
    // members found from it are still where the whole listing has them.
    void aMemberSavedOntoAPlacesRowMovesThatPlace()
    {
        Roll roll;
        addCrowd(roll, 1100);
        roll.start();
        for (int turn = 0; turn < 100; ++turn)
            QCoreApplication::processEvents();
        const QList<QVariantMap> members = roll.rows(
            QStringLiteral("select ID as id, LastName as last, FirstName as first from CorMaster ") +
            listOrderFor(dialectOf(roll.dm->FDConnection), NameOrder) + QStringLiteral(", ID"));
        const int count = int(members.size());
        // The engines give the columns' names in cases of their own.
        const auto field = [&](int row, const char* column) {
            const QVariantMap& values = members.at(row);
            for (auto value = values.cbegin(); value != values.cend(); ++value) {
                if (value.key().compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                    return value.value();
            }
            return QVariant();
        };
        const auto id = [&](int row) { return field(row, "id").toInt(); };
        const auto name = [&](int row, const char* column) { return field(row, column).toString(); };
        QHash<int, int> rowOf;
        for (int row = 0; row < count; ++row)
            rowOf.insert(id(row), row);
        // A row where the list keeps a place (the stride's multiples, filled while the window waited)
        // between two members of one name, and a member further down whose ID lies between theirs:
        // given that name, it is listed on that very row.
        int target = -1;
        int mover = -1;
        for (int row = 40; row + 41 < count && mover < 0; row += 40) {
            if (name(row, "last").isEmpty() || name(row, "first").isEmpty() ||
                name(row - 1, "last").compare(name(row, "last"), Qt::CaseInsensitive) != 0 ||
                name(row - 1, "first").compare(name(row, "first"), Qt::CaseInsensitive) != 0)
                continue;
            for (int between = id(row - 1) + 1; between < id(row) && mover < 0; ++between) {
                if (rowOf.value(between, -1) > row + 1) {
                    target = row;
                    mover = between;
                }
            }
        }
        QVERIFY(mover > 0);
        roll.pick(mover);
        roll.box("sedtLastName")->setText(name(target, "last"));
        roll.box("sedtFirstName")->setText(name(target, "first"));
        roll.click("BtnSave");
        QVERIFY2(roll.dialogs.transcript.isEmpty(), qPrintable(roll.dialogs.transcript.join(u'\n')));

        const QStringList lines = fullListing(roll, NameOrder).first;
        QVERIFY(lines.at(target).startsWith(QString::number(mover) + u' ') ||
                lines.at(target).startsWith(QStringLiteral("True - %1 ").arg(mover)));
        // Members found below the place first, counted from it alone; then the saved member.
        roll.window->PrepareListBox(NameOrder);
        const QAbstractItemModel& model = *roll.list()->model();
        static const QRegularExpression start(QStringLiteral("^(True - )?-?\\d+ "));
        for (int row : {target + 3, target + 20, target + 1, target + 39, target}) {
            const QString text = start.match(lines.at(row)).captured();
            QCOMPARE(model.match(model.index(0, 0), Qt::DisplayRole, text).value(0).row(), row);
        }
        roll.window->PrepareListBox(NameOrder);
        for (int row : {target + 20, target + 1, target, target - 1})
            QCOMPARE(model.index(row, 0).data().toString(), lines.at(row));
    }

    // The view places every line by its row: the last line is reached by scrolling, by End and by
    // pages, and a click on it loads that member.
    void everyLineIsReachedAndChosenInALongList()
    {
        Roll roll;
        addCrowd(roll, 1100);
        roll.start();
        roll.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(roll.window.get()));
        QAbstractItemView* view = roll.list();
        const QAbstractItemModel& model = *view->model();
        const QStringList lines = fullListing(roll, NameOrder).first;
        const auto idOf = [](QString line) {
            return line.remove(QStringLiteral("True - ")).section(u' ', 0, 0).toInt();
        };

        view->scrollToBottom();
        const QModelIndex last = model.index(model.rowCount() - 1, 0);
        QVERIFY(view->viewport()->rect().contains(view->visualRect(last)));
        QCOMPARE(view->indexAt(view->visualRect(last).center()), last);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
        QCOMPARE(roll.window->CurrentMemberID, idOf(lines.last()));
        QCOMPARE(
            roll.box("sedtLastName")->text(),
            roll.rows(QStringLiteral("select LastName from CorMaster where ID = %1").arg(idOf(lines.last())))
                .value(0)
                .value(QStringLiteral("LastName"))
                .toString());

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(view->currentIndex().row(), 0);
        QCOMPARE(roll.window->CurrentMemberID, idOf(lines.first()));
        QTest::keyClick(view, Qt::Key_PageDown);
        const int page = view->currentIndex().row();
        QVERIFY(page > 1);
        QVERIFY(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
        QCOMPARE(roll.window->CurrentMemberID, idOf(lines.at(page)));
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), lines.size() - 1);
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(roll.window->CurrentMemberID, idOf(lines.at(lines.size() - 2)));
    }

    // Typing the start of a line jumps to the next line that starts so, searched window by window.
    void typingJumpsToTheNextLineThatStartsSo()
    {
        Roll roll;
        addCrowd(roll, 1100);
        roll.start();
        const QStringList lines = fullListing(roll, NameOrder).first;
        const QAbstractItemModel& model = *roll.list()->model();
        struct Search
        {
            int from;
            QString text;
        };
        for (const Search& search :
             {Search{0, QStringLiteral("True - 1")}, Search{700, QStringLiteral("10")},
              Search{1050, QStringLiteral("5")}, Search{3, QStringLiteral("nobody")}}) {
            int expected = -1;
            for (int step = 0; step < lines.size() && expected < 0; ++step) {
                const int row = (search.from + step) % int(lines.size());
                if (lines[row].startsWith(search.text, Qt::CaseInsensitive))
                    expected = row;
            }
            const QModelIndexList found =
                model.match(model.index(search.from, 0), Qt::DisplayRole, search.text);
            QCOMPARE(found.isEmpty() ? -1 : found.first().row(), expected);
        }
    }

    // Typing finds the line the whole list searched line by line finds, in every order: found from what
    // the text says of the member (its number, its flag) rather than by reading every line.
    void typingFindsWhatSearchingEveryLineFinds()
    {
        Roll roll;
        addCrowd(roll, 1100);
        roll.start();
        const QAbstractItemModel& model = *roll.list()->model();
        const Qt::MatchFlags wrap = Qt::MatchStartsWith | Qt::MatchWrap;
        const auto searchesAgree = [&](const QString& order) {
            const QStringList lines = fullListing(roll, order).first;
            QStringListModel everyLine(lines);
            const QString accented = lines.filter(QStringLiteral(" Émile ")).value(0);
            const QString unflagged = lines.filter(QRegularExpression(QStringLiteral("^\\d"))).value(0);
            const QStringList texts = {
                QStringLiteral("1"),
                QStringLiteral("12"),
                QStringLiteral("109"),
                QStringLiteral("1100"),
                QStringLiteral("1101"),
                QStringLiteral("0"),
                QStringLiteral("01"),
                QStringLiteral("-1"),
                QStringLiteral("-"),
                QStringLiteral("-7 neg"),
                QStringLiteral("t"),
                QStringLiteral("tRUE - "),
                QStringLiteral("True - 1"),
                QStringLiteral("true - 10"),
                QStringLiteral("True - 10 "),
                QStringLiteral("True-"),
                QStringLiteral("Smith"),
                QStringLiteral("nobody"),
                QStringLiteral("12 "),
                QStringLiteral("12x"),
                QString(),
                unflagged.section(u' ', 0, 1).toUpper(),
                unflagged.section(u' ', 0, 1) + u'~',
                accented.left(accented.indexOf(u'É') + 2).toLower(),
                accented.left(accented.indexOf(u'É') + 2).toLower().replace(u'é', u'e')};
            struct Way
            {
                Qt::MatchFlags flags;
                int from;
            };
            for (const QString& text : texts) {
                for (const Way& way :
                     {Way{wrap, 0}, Way{wrap, 600}, Way{wrap, int(lines.size()) - 1},
                      Way{Qt::MatchStartsWith, 700}, Way{wrap | Qt::MatchCaseSensitive, 300}}) {
                    const QModelIndexList found =
                        model.match(model.index(way.from, 0), Qt::DisplayRole, text, 1, way.flags);
                    const QModelIndexList expected =
                        everyLine.match(everyLine.index(way.from, 0), Qt::DisplayRole, text, 1, way.flags);
                    const int row = found.isEmpty() ? -1 : found.first().row();
                    QVERIFY2(row == (expected.isEmpty() ? -1 : expected.first().row()),
                             qPrintable(QStringLiteral("%1, \"%2\" from %3: row %4")
                                            .arg(order, text)
                                            .arg(way.from)
                                            .arg(row)));
                    // The line found is shown where it stands.
                    if (row >= 0)
                        QCOMPARE(model.index(row, 0).data().toString(), lines.at(row));
                }
            }
            QCOMPARE(scatteredLines(model), lines);
        };
        for (const QString& order : Orders) {
            roll.window->PrepareListBox(order);
            searchesAgree(order);
            if (QTest::currentTestFailed())
                return;
        }
        // A roll brought over from elsewhere may hold negative numbers, whose lines start with a minus.
        roll.rows(QStringLiteral("insert into CorMaster (ID, LastName) values (-7, 'Negative')"));
        roll.window->PrepareListBox(NameOrder);
        searchesAgree(NameOrder);
    }

    // A roll made before the list and the printed lists had indexes of their own gets them once, and
    // keeps every index of a user's; the list's indexes of an earlier version, which held the flag as
    // well, give way to the new ones, and an index of a user's under one of their names stays.
    void aRollWithoutTheListIndexesGetsThem()
    {
        CORVANE_SQLITE_FILE_ONLY(); // a server roll is made with them
        Roll roll;
        roll.addMember(member("Hale", "Ann"));
        for (const char* name : {"CorMasterListLinesByName", "CorMasterListLinesByZip", "CorMasterListCount",
                                 "CorMasterListFlagged", "CorMasterPrintByStatus", "CorMasterPrintBirthdays"})
            roll.rows(QStringLiteral("drop index ") + QString::fromLatin1(name));
        roll.rows(QStringLiteral("create index OwnZip on CorMaster (Zip)"));
        roll.rows(QStringLiteral("CREATE INDEX CorMasterListByName ON CorMaster (LastName, Firstname, ID, "
                                 "JoinCor, Cards)"));
        roll.rows(QStringLiteral("create index CorMasterListByZip on CorMaster (Zip, Cards)"));
        roll.start();
        QCOMPARE(roll.lines(), QStringList{"1 Hale Ann"});
        QStringList indexes;
        for (const QVariantMap& row :
             roll.rows(QStringLiteral("select name from sqlite_master where type = 'index' and tbl_name = "
                                      "'CorMaster' order by name")))
            indexes.append(row.value(QStringLiteral("name")).toString());
        QCOMPARE(indexes, (QStringList{"CorMasterListByZip", "CorMasterListCount", "CorMasterListFlagged",
                                       "CorMasterListLinesByCertificate", "CorMasterListLinesByCompany",
                                       "CorMasterListLinesByJoinCor", "CorMasterListLinesByName",
                                       "CorMasterListLinesByZip", "CorMasterPrintAnniversaries",
                                       "CorMasterPrintBirthdays", "CorMasterPrintByCompany",
                                       "CorMasterPrintByStatus", "OwnZip"}));
    }

    void theRollCountedWhileTheWindowIsBuiltNeverShowsAnOlderCount_data()
    {
        QTest::addColumn<std::function<void(Roll&)>>("change");
        QTest::newRow("another desk adds a flagged member") << std::function<void(Roll&)>([](Roll& roll) {
            roll.addMember({{QStringLiteral("LastName"), "Abe"}, {QStringLiteral("Cards"), true}});
        });
        QTest::newRow("another desk clears every flag") << std::function<void(Roll&)>([](Roll& roll) {
            roll.execute(QStringLiteral("update CorMaster set Cards = :no"), {{QStringLiteral("no"), false}});
        });
        QTest::newRow("the program's connection removes a member") << std::function<void(Roll&)>(
            [](Roll& roll) {
                Query removal(roll.dm->FDConnection, QStringLiteral("delete from CorMaster where ID = :id"));
                removal.bindInteger(QStringLiteral("id"), 5);
                removal.execute();
            });
    }

    // The data module begins counting the roll before the main window is built; a change landing after
    // that count and before the window's first list is in the list and the card count.
    void theRollCountedWhileTheWindowIsBuiltNeverShowsAnOlderCount()
    {
        QFETCH(std::function<void(Roll&)>, change);
        Roll roll;
        addCrowd(roll, 100);
        roll.dm = std::make_unique<TDM>(roll.dialogs);
        roll.dm->OnCreate();
        QVERIFY(roll.dm->rollCountAhead);
        QTRY_VERIFY(roll.dm->rollCountAhead->counted());
        change(roll);
        roll.window = std::make_unique<TfrmMainForm>(*roll.dm, roll.dialogs);
        roll.window->OnCreate();
        const auto [lines, flagged] = fullListing(roll, NameOrder);
        QCOMPARE(roll.lines(), lines);
        QCOMPARE(roll.box("edtCardCount")->text(), flagged);
    }

    void aChangeByAnotherProgramMeansListingAgain()
    {
        Roll roll;
        const int first = roll.addMember(member("Hale", "Ann"));
        roll.start();
        QAbstractItemModelTester tester(roll.list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Another program adds a member while this window shows the roll.
        roll.addMember(member("Abbott", "Cy"));
        VERIFY_AGREES(save(roll, first, "sedtFirstName", QStringLiteral("Anne")));
        QVERIFY(listedAgain(roll));
        // A member saved without a join date is stored with day zero, in 1899.
        QCOMPARE(roll.lines(), (QStringList{"2 Abbott Cy", "1 Hale Anne1899"}));
    }

    void aListInAnotherOrderIsListedByNameAfterASave()
    {
        Roll roll;
        const int zed =
            roll.addMember({{QStringLiteral("LastName"), "Zed"}, {QStringLiteral("Zip"), "00001"}});
        roll.addMember({{QStringLiteral("LastName"), "Abe"}, {QStringLiteral("Zip"), "99999"}});
        roll.start();
        QAbstractItemModelTester tester(roll.list()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        roll.window->PrepareListBox(QStringLiteral("order by zip ASC"));
        QCOMPARE(roll.lines(), (QStringList{"1 Zed ", "2 Abe "}));
        VERIFY_AGREES(save(roll, zed, "sEdtTown", QStringLiteral("Ostrin")));
        QVERIFY(listedAgain(roll));
        QCOMPARE(roll.lines(), (QStringList{"2 Abe ", "1 Zed 1899"}));
    }
};

QTEST_MAIN(TestMainFormList)
#include "test_mainform_list.moc"
