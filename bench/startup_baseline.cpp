// corvane-startup-baseline DATABASE: what the roll program's start-up is measured against, a plain
// lazy list as a program of its own (Qt's widgets and SQL modules, nothing else): a QSqlQueryModel on
// the member list statement, which reads rows as the view asks for them, in a QListView of the member
// list's size, ending at its first paint with lines.

#include "FirstFilledPaint.h"

#include <QApplication>
#include <QListView>
#include <QSqlDatabase>
#include <QSqlQueryModel>

int main(int argc, char* argv[])
{
    if (argc != 2)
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
    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(217, 465);
    new QuitOnFilledPaint(&view);
    view.show();
    return application.exec();
}
