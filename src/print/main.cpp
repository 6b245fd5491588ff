// corvane-print: the print options without the window, for scheduled or scripted printing.

#include "core/Clock.h"
#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/uLib.h"
#include "database/Connection.h"
#include "database/ServerLocation.h"
#include "database/TerminalPassword.h"
#include "print/LabelSettings.h"
#include "print/PrintOutputs.h"
#include "print/ReportPrinting.h"
#include "print/RollWorkbook.h"
#include "reports/ReportPainter.h"
#include "reports/sheets/SpreadsheetExport.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPrinter>
#include <QTextStream>

#include <QElapsedTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// One stream on stderr, made on first use, is shared by the messages and the progress line, so
// their output keeps its order.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Boxes become lines on the error stream; nothing is asked.
class ConsoleDialogs : public Dialogs
{
public:
    // The box's kind is ignored. When Cancel is among the buttons, the answer is Cancel, so a
    // question is declined rather than confirmed.
    BoxButton showMessage(BoxKind, const QString& text, BoxButtons buttons) override
    {
        err() << "corvane-print: " << text << Qt::endl;
        return buttons.testFlag(BoxButton::Cancel) ? BoxButton::Cancel : BoxButton::Ok;
    }
    // File and folder choices come back empty, as if the user had cancelled; the shell, preview
    // and similar calls do nothing.
    std::optional<QString> getOpenFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> getSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> getExistingDirectory(const FolderDialogRequest&) override { return std::nullopt; }
    void openWithShell(const QString&) override {}
    void showReportPreview(const PreparedReport&) override {}
    void showErrorReport(const QString& errorText) override
    {
        err() << "corvane-print: " << errorText << Qt::endl;
    }
};

// Ctrl-C or a TERM signal asks the output under way to stop at its next page or rows, so that it
// leaves no temporary file behind; a second one ends the program at once.
volatile std::sig_atomic_t stopRequested = 0;

// The handler only sets the flag; ProgressLine reads it at its next call.
extern "C" void requestStop(int)
{
    stopRequested = 1;
}

void stopOnSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    // SA_RESETHAND restores the default action after the first signal, so a second Ctrl-C or TERM
    // ends the program at once.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Returns the code so that callers can write "return fail(...)". In main, code 2 marks a bad
// command line and 1 marks a failure while running.
int fail(const QString& message, int code = 1)
{
    err() << "corvane-print: " << message << Qt::endl;
    return code;
}

// The pages (or a spreadsheet's rows) written so far on the error stream: on a terminal one line rewritten in
// place, at most every fifth of a second; elsewhere (a log) a line at each tenth, and only when asked for.
class ProgressLine
{
public:
    // Whether stderr is a terminal is checked once, at construction. `lines` matters only when it
    // is not a terminal.
    explicit ProgressLine(bool lines, QString unit = QStringLiteral("page"))
        : m_terminal(isatty(fileno(stderr)) != 0), m_lines(lines), m_unit(std::move(unit))
    {
        m_clock.start();
    }

    bool operator()(int done, int total)
    {
        // Once a signal has come, every answer is false, and the writer stops at its next page or
        // batch of rows.
        if (stopRequested)
            return false;
        // qint64 keeps done * 100 from overflowing an int. For example, 37 of 120 gives 30 %, and
        // a total of 0 counts as 100 %.
        const int percent = total > 0 ? int(qint64(done) * 100 / total) : 100;
        if (m_terminal) {
            // On a terminal the line is redrawn at most every 200 ms, but the final call (done ==
            // total) always shows. Starting m_shownAt at -1000 lets the first call show at once.
            if (done < total && m_clock.elapsed() < m_shownAt + 200)
                return true;
            m_shownAt = m_clock.elapsed();
            err() << "\rcorvane-print: " << m_unit << u' ' << done << " of " << total << " (" << percent
                  << " %)";
            // The line ends only at the last page or row; until then each "\r" rewrites it in
            // place.
            if (done == total)
                err() << Qt::endl;
            err().flush();
        } else if (m_lines && (percent / 10 != m_tenth || done == total)) {
            m_tenth = percent / 10;
            err() << "corvane-print: " << m_unit << u' ' << done << " of " << total << " (" << percent
                  << " %)" << Qt::endl;
        }
        return true;
    }

private:
    const bool m_terminal;
    const bool m_lines;
    const QString m_unit;
    QElapsedTimer m_clock;
    qint64 m_shownAt = -1000;
    int m_tenth = -1;
};

// An output that did not complete: stopped by a signal, or failed without a reason of its own.
int notWritten(const QString& path)
{
    // The flag tells a stop by signal from a failure that gave no reason.
    return fail(stopRequested ? QStringLiteral("Stopped; %1 was not written.").arg(path)
                              : QStringLiteral("Cannot write %1.").arg(path));
}

void listOptions()
{
    QTextStream out(stdout);
    // Short names are padded to 16 characters, so the captions line up in a column.
    for (const PrintOptionInfo& info : printOptions())
        out << qSetFieldWidth(16) << Qt::left << info.shortName << qSetFieldWidth(0) << info.caption
            << (isForOneMember(info.option) ? QStringLiteral("  (needs --member)") : QString()) << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    // Without a display, the offscreen platform lets QGuiApplication start for painting and
    // printing; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvane-print"));
    pinLocalTimeZone();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints one of Corvane's print options to a PDF file or a printer, from the database that "
        "Corvane uses; a list (and the whole roll, with --roll) also to a spreadsheet, a .csv or .xlsx "
        "file. On a terminal the pages written so far show on the error stream; "
        "elsewhere only with --progress. A server's password comes from ~/.pgpass (or the file "
        "PGPASSFILE names), or is asked for on the terminal."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("option"),
        QStringLiteral("The print option, by its caption or short name (see --list)."));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("Lists the print options."));
    const QCommandLineOption company({QStringLiteral("c"), QStringLiteral("company")},
                                     QStringLiteral("Only the members of this company."),
                                     QStringLiteral("name"));
    const QCommandLineOption start(
        {QStringLiteral("s"), QStringLiteral("start")},
        QStringLiteral("First day of the special dates (YYYY-MM-DD; today if not given)."),
        QStringLiteral("date"));
    const QCommandLineOption member({QStringLiteral("m"), QStringLiteral("member")},
                                    QStringLiteral("The member ID of a one-member option."),
                                    QStringLiteral("id"));
    const QCommandLineOption stock(
        QStringLiteral("stock"),
        QStringLiteral("The label stock, e.g. \"Avery 5160\" (the one last chosen if not given)."),
        QStringLiteral("name"));
    const QCommandLineOption first(
        QStringLiteral("first"), QStringLiteral("The label of the first sheet to start at, counted from 1."),
        QStringLiteral("n"));
    const QCommandLineOption output(
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write a file: PDF, or for a list by its extension .csv or "
                       ".xlsx a spreadsheet."),
        QStringLiteral("file"));
    const QCommandLineOption printer({QStringLiteral("p"), QStringLiteral("printer")},
                                     QStringLiteral("Send to the named printer."), QStringLiteral("name"));
    const QCommandLineOption progress(
        QStringLiteral("progress"),
        QStringLiteral("Show the pages written on the error stream even when it is not a terminal (a line at "
                       "each tenth)."));
    const QCommandLineOption roll(
        QStringLiteral("roll"),
        QStringLiteral("Write every table of the roll to the .xlsx workbook of -o, a sheet for each."));
    parser.addOptions({list, company, start, member, stock, first, output, printer, progress, roll});

    // With parse(), a bad argument ends with the parser's text and status 2.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText() + QStringLiteral(" (see --help)"), 2);
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(list)) {
        listOptions();
        return 0;
    }

    const QStringList names = parser.positionalArguments();
    // With --roll no print option is used; MasterList only fills `option` so that the checks below
    // pass.
    if (parser.isSet(roll)) {
        if (!names.isEmpty() || !parser.isSet(output) || parser.isSet(printer))
            return fail(QStringLiteral("--roll takes no print option, and -o FILE.xlsx."), 2);
    } else if (names.size() != 1)
        return fail(QStringLiteral("Name one print option (see --list)."), 2);
    const std::optional<PrintOption> option =
        parser.isSet(roll) ? PrintOption::MasterList : findPrintOption(names.first());
    if (!option)
        return fail(QStringLiteral("Unknown print option \"%1\" (see --list).").arg(names.first()), 2);
    // Exactly one of -o and --printer must be given: neither or both is refused with 2.
    if (parser.isSet(output) == parser.isSet(printer))
        return fail(QStringLiteral("Give either -o FILE or --printer NAME."), 2);
    // Only a regular file is written: a device, a folder or a pipe named by mistake is left alone.
    if (parser.isSet(output))
        if (const QString refusal = outputTargetRefusal(parser.value(output)); !refusal.isEmpty())
            return fail(refusal);

    PrintRequest request;
    request.option = *option;
    request.company = parser.value(company);
    // Today is taken from currentDateTime() even for options that use no start date.
    request.startDate = currentDateTime().date();
    if (parser.isSet(start)) {
        // Only ISO dates are accepted: 2024-03-01 passes, while 1/3/2024 is refused with status 2.
        request.startDate = QDate::fromString(parser.value(start), Qt::ISODate);
        if (!request.startDate.isValid())
            return fail(
                QStringLiteral("\"%1\" is not a date of the form YYYY-MM-DD.").arg(parser.value(start)), 2);
    }
    if (isForOneMember(*option)) {
        bool ok = false;
        // A missing --member gives an empty text, which fails toInt, so a missing ID, 0 or a
        // negative ID all get the same message.
        request.memberId = parser.value(member).toInt(&ok);
        if (!ok || request.memberId <= 0)
            return fail(QStringLiteral("\"%1\" needs the member's ID: --member ID.")
                            .arg(printOptionInfo(*option).caption),
                        2);
    }

    ConsoleDialogs dialogs;
    try {
        if (usesLabelStock(*option)) {
            const LabelChoice remembered = readLabelChoice(dialogs, usesDataCardStock(*option));
            // A stock named on the command line wins over the remembered one; the remembered first
            // position holds unless --first is given.
            request.labelStock = parser.isSet(stock) ? parser.value(stock) : remembered.stock;
            request.firstPosition = remembered.firstPosition;
            if (parser.isSet(first)) {
                bool ok = false;
                // --first counts from 1 and the request counts from 0: --first 3 gives
                // firstPosition 2.
                request.firstPosition = parser.value(first).toInt(&ok) - 1;
                if (!ok || request.firstPosition < 0)
                    return fail(QStringLiteral("--first takes a label number from 1."), 2);
            }
            if (LabelStockCatalog::installed().isEmpty())
                return fail(QStringLiteral("No label templates are installed (the glabels-data package)."));
        }

        const QString dataPath = ReadRegString(dialogs, CorvaneKey, QStringLiteral("DataPath"));
        // "N/A" counts as naming no database, just like an empty setting.
        if (dataPath.isEmpty() || dataPath == u"N/A")
            return fail(QStringLiteral("The settings name no database (DataPath)."));
        Connection connection;
        connection.setDatabasePath(dataPath);
        const TerminalPasswordPrompt passwords;
        connection.setPasswordPrompt(passwords.prompt());
        try {
            connection.open();
        } catch (const CorvaneError& error) {
            const int status = fail(QStringLiteral("Cannot open the database %1: %2")
                                        .arg(shownServerAddress(dataPath), error.message()));
            // The prompt's advice, when it has any, follows as a second line; the status stays
            // that of the first failure.
            if (const QString advice = passwords.advice(); !advice.isEmpty())
                fail(advice);
            return status;
        }

        // The handlers are installed only after the database opens, so a Ctrl-C during a password
        // prompt still ends the program at once.
        stopOnSignals();
        if (parser.isSet(roll)) {
            ProgressLine rowsWritten(parser.isSet(progress), QStringLiteral("row"));
            // std::ref hands over the ProgressLine itself rather than a copy, so its clock and
            // last tenth carry from one call to the next.
            if (exportRollWorkbook(connection, parser.value(output), std::ref(rowsWritten)) !=
                OutputResult::Written)
                return notWritten(parser.value(output));
            return 0;
        }
        const PreparedReport report =
            preparePrintOutput(connection, request, LabelStockCatalog::installed(), currentDateTime());
        ProgressLine pagesWritten(parser.isSet(progress));
        if (parser.isSet(output)) {
            const QString path = parser.value(output);
            // The extension chooses the output: a spreadsheet name writes rows, reported as "row",
            // and any other name writes a PDF by pages.
            if (sheetFormatFor(path)) {
                ProgressLine rowsWritten(parser.isSet(progress), QStringLiteral("row"));
                if (exportSpreadsheet(report, path, std::ref(rowsWritten)) != OutputResult::Written)
                    return notWritten(path);
            } else {
                QString whyFailed;
                // exportPdf may leave its own reason in whyFailed; without one, notWritten tells a
                // stop from a failure.
                if (exportPdf(report, path, std::ref(pagesWritten), &whyFailed) != OutputResult::Written)
                    return whyFailed.isEmpty() ? notWritten(path) : fail(whyFailed);
            }
        } else {
            QPrinter target(QPrinter::HighResolution);
            target.setPrinterName(parser.value(printer));
            // The printer's name is compared as well as its validity, so output never goes to a
            // printer other than the one named.
            if (!target.isValid() || target.printerName() != parser.value(printer))
                return fail(QStringLiteral("There is no printer \"%1\".").arg(parser.value(printer)));
            // A refusal by the queue or the print system, or a reading failure, is thrown by
            // printReport and caught below.
            if (!printReport(report, target, std::ref(pagesWritten)))
                return fail(QStringLiteral("Printing on \"%1\" failed.").arg(parser.value(printer)));
        }
    } catch (const std::exception& error) {
        // Any error, including those from preparing the report or exporting, ends here with its
        // text and status 1.
        return fail(errorText(error));
    }
    return 0;
}
