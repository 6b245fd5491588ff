// The wait cursor of long actions: on for as long as the action runs, off however it ends, and with a
// note on screen before the work starts.

#include "core/Errors.h"
#include "gui/WaitCursor.h"

#include <QApplication>
#include <QLabel>
#include <QWindow>
#include <QtTest>

class TestWaitCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theCursorEndsHoweverTheActionEnds_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("nested");
        QTest::newRow("done") << false << false;
        QTest::newRow("failed") << true << false;
        QTest::newRow("nested, failed inside") << true << true;
    }

    void theCursorEndsHoweverTheActionEnds()
    {
        QFETCH(bool, fails);
        QFETCH(bool, nested);
        // Throwing out of the try block destroys every WaitCursor inside it during unwinding,
        // inner first, which is how the failing rows end the cursor.
        try {
            const WaitCursor outer;
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            if (nested) {
                const WaitCursor inner;
                if (fails)
                    throw DatabaseError(QStringLiteral("database is locked"));
            }
            // After the inner WaitCursor has ended, the outer's wait cursor must still be showing,
            // so each object undoes only its own override.
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            if (fails)
                throw DatabaseError(QStringLiteral("database is locked"));
        } catch (const DatabaseError&) {
        }
        // A null override cursor means every WaitCursor has undone its override, whether the block
        // ended normally or by an exception.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void theNoteIsOnScreenBeforeTheWorkStarts()
    {
        {
            const WaitCursor busy(QStringLiteral("Opening the database ..."));
            auto* note = qobject_cast<QLabel*>(busy.note());
            QVERIFY(note);
            QCOMPARE(note->text(), QStringLiteral("Opening the database ..."));
            // Exposed means the note is already on screen when the constructor returns, before any
            // work begins.
            QVERIFY(note->windowHandle() && note->windowHandle()->isExposed());
        }
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Once busy has ended, no top-level widget is visible, so the note has gone along with the
        // cursor.
        QVERIFY(
            std::none_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); }));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(TestWaitCursor)
#include "test_wait_cursor.moc"
