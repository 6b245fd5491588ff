// The Access reader on the three sample files: Jet 3, Jet 4 and ACE.
#include "import/AccessDate.h"
#include "import/AccessFile.h"
#include "import/ImportError.h"

#include <QTemporaryDir>
#include <QtTest>

class TestAccessReader : public QObject
{
    Q_OBJECT

private:
    static QString sample(const QString& file)
    {
        return QStringLiteral(CORVANE_ACCESS_TESTDATA "/") + file;
    }
    static void requireSamples()
    {
        if (!QFileInfo::exists(sample(QStringLiteral("nwind.mdb"))))
            QSKIP("The Access sample files are not in " CORVANE_ACCESS_TESTDATA);
    }
    static QList<QList<QVariant>> readAll(AccessFile& file, const QString& table)
    {
        auto source = file.openTable(table);
        QList<QList<QVariant>> rows;
        QList<QVariant> row;
        while (source->next(row))
            rows.append(row);
        return rows;
    }

private Q_SLOTS:
    void dump()
    {
        requireSamples();
        for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"}) {
            AccessFile file(sample(QString::fromLatin1(name)));
            qDebug() << name << file.formatName() << file.tableNames();
            for (const QString& t : file.tableNames()) {
                auto table = file.openTable(t);
                QStringList cols;
                for (const auto& c : table->columns())
                    cols << QStringLiteral("%1:%2(%3)%4").arg(c.name, sourceTypeName(c.type)).arg(c.size).arg(c.autoKey ? QStringLiteral("*") : QString());
                qDebug() << t << table->rowCount() << cols;
                QList<QVariant> row;
                for (int i = 0; i < 3 && table->next(row); ++i)
                    qDebug() << row;
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestAccessReader)
#include "test_access_reader.moc"
