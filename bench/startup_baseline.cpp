// corvane-startup-baseline DATABASE [WIDTH HEIGHT]: what the roll program's start-up is measured
// against, a plain lazy list as a program of its own (Qt's widgets and SQL modules, nothing else): a
// QSqlQueryModel on the member list statement, which reads rows as the view asks for them, in a
// QListView of the member list's size, ending at its first paint with lines. With a width and height
// the list stands in a plain window of that size (the main window's), which the first paint fills
// whole, as the program's first paint fills its window.

#include "FirstFilledPaint.h"

#include <QApplication>
#include <QListView>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QWidget>

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 4)
        return 2;
    QApplication application(argc, argv);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 1;
    QSqlQueryModel model;
    model.setQuery(
        QStringLiteral("Select ID, LastName, FirstName, strftime('%Y', JoinCor) as YearJoin, cards "
                       "from cormaster order by lastname,firstname"),
        db);
    QWidget window;
    QListView view(argc == 4 ? &window : nullptr);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(217, 465);
    new QuitOnFilledPaint(&view);
    if (argc == 4) {
        window.resize(QString::fromLocal8Bit(argv[2]).toInt(), QString::fromLocal8Bit(argv[3]).toInt());
        window.show();
    } else {
        view.show();
    }
    return application.exec();
}
