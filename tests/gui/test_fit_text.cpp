// Captions too long for their room are condensed to the widest stretch at which they fit on one line,
// and no further; captions that fit keep their font.

#include "gui/FitText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

class TestFitText : public QObject
{
    Q_OBJECT

private:
    // Whether the caption of the widget fits on one line in its room with the widget's font at `stretch`.
    static bool fitsAt(QWidget& widget, int stretch)
    {
        QFont font = widget.font();
        font.setStretch(stretch);
        const QFont kept = widget.font();
        widget.setFont(font);
        bool fits = false;
        if (auto* label = qobject_cast<QLabel*>(&widget))
            fits = label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
        else
            fits = widget.sizeHint().width() <= widget.width();
        widget.setFont(kept);
        return fits;
    }

private Q_SLOTS:
    void aCaptionIsCondensedToTheWidestStretchThatFits_data()
    {
        QTest::addColumn<bool>("label");
        QTest::addColumn<int>("shortBy");
        QTest::newRow("label, a little too long") << true << 3;
        QTest::newRow("label, much too long") << true << 25;
        QTest::newRow("radio button, a little too long") << false << 4;
        QTest::newRow("label that fits") << true << 0;
    }

    void aCaptionIsCondensedToTheWidestStretchThatFits()
    {
        QFETCH(bool, label);
        QFETCH(int, shortBy);
        QWidget window;
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(13);
        font.setBold(true);
        QWidget* caption =
            label ? static_cast<QWidget*>(new QLabel(QStringLiteral("Date Joined Corvane:"), &window))
                  : new QRadioButton(QStringLiteral("Certificate #"), &window);
        caption->setFont(font);
        const int needed =
            label ? caption->fontMetrics().horizontalAdvance(QStringLiteral("Date Joined Corvane:"))
                  : caption->sizeHint().width();
        caption->setGeometry(0, 0, needed - shortBy, 20);
        fitCaptions(window);

        const int stretch = caption->font().stretch();
        if (shortBy == 0) {
            QCOMPARE(stretch, font.stretch());
            return;
        }
        QVERIFY2(stretch >= 75 && stretch <= 99, qPrintable(QString::number(stretch)));
        QVERIFY2(fitsAt(*caption, stretch) || stretch == 75, qPrintable(QString::number(stretch)));
        // The widest: one step wider no longer fits.
        QVERIFY2(stretch == 99 || !fitsAt(*caption, stretch + 1), qPrintable(QString::number(stretch)));
    }
};

QTEST_MAIN(TestFitText)
#include "test_fit_text.moc"
