/*
 * Drives the import dialog. The browse buttons fill the source, documents and target boxes.
 * ImportClick builds a request, opens the source through the replaceable opener and runs
 * importRoll on the window's thread, updating a per-table count grid and a progress bar. Events
 * keep flowing through processEvents calls in the reader's wait callback, in each progress report
 * and in setImporting. That is how Cancel, Escape and closing reach a running import: they set
 * m_cancelRequested, which the observer and the reader poll. setImporting clears that flag at both
 * the start and the end of an import.
 */
#include "import-window/ImportWindow.h"

#include "core/Dialogs.h"
#include "core/Errors.h"
#include "core/RegistryStore.h"
#include "core/uLib.h"
#include "gui/BoxLabels.h"
#include "gui/FitToScreen.h"
#include "import/ImportError.h"
#include "import/IsolatedAccessFile.h"
#include "ui_ImportWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

namespace {
// Columns of the progress grid. Read to Refused are contiguous, which the loops running from
// ReadColumn to RefusedColumn rely on.
enum ProgressColumn
{
    TableColumn,
    ReadColumn,
    WrittenColumn,
    RefusedColumn,
};
} // namespace

ImportWindow::ImportWindow(Dialogs& dialogs, RegistryStore& store, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ImportWindow>()), m_dialogs(dialogs), m_store(store),
      m_openSource([this](const QString& path) {
          // The default opener reads the watchdog value when a file is opened, so
          // setReaderWatchdog takes effect for later imports only.
          IsolatedAccessFile::Options options;
          options.watchdogMs = m_watchdogMs;
          // While the reader is waited for the window keeps answering, and Cancel kills the reader.
          options.waiting = [this] {
              // Handles every pending event, user input included, so a click on Cancel is
              // delivered while the reader blocks.
              QCoreApplication::processEvents();
              return m_cancelRequested;
          };
          auto source = std::make_unique<IsolatedAccessFile>(path, rollTableNames(), options);
          source->open();
          return source;
      })
{
    ui->setupUi(this);
    // Only a top-level window is fitted to the screen.
    if (!parent)
        fitToScreen(*this);
    giveBoxesTheirLabels(*this);
    ui->tblProgress->setColumnCount(4);
    ui->tblProgress->setHorizontalHeaderLabels({QStringLiteral("Table"), QStringLiteral("Read"),
                                                QStringLiteral("Written"), QStringLiteral("Refused")});
    ui->tblProgress->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->tblProgress->verticalHeader()->hide();
    ui->tblProgress->verticalHeader()->setDefaultSectionSize(22);
    // One row per roll table, in the order of rollTableNames; showProgress relies on that order to
    // find a table's row.
    ui->tblProgress->setRowCount(int(rollTableNames().size()));
    for (int row = 0; row < rollTableNames().size(); ++row) {
        ui->tblProgress->setItem(row, TableColumn, new QTableWidgetItem(rollTableNames().at(row)));
        for (int column = ReadColumn; column <= RefusedColumn; ++column)
            ui->tblProgress->setItem(row, column, new QTableWidgetItem());
    }
    connect(ui->btnSource, &QPushButton::clicked, this, &ImportWindow::BrowseSourceClick);
    connect(ui->btnDocuments, &QPushButton::clicked, this, &ImportWindow::BrowseDocumentsClick);
    connect(ui->btnTarget, &QPushButton::clicked, this, &ImportWindow::BrowseTargetClick);
    connect(ui->btnImport, &QPushButton::clicked, this, &ImportWindow::ImportClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &ImportWindow::CancelClick);
}

ImportWindow::~ImportWindow() = default;

void ImportWindow::BrowseSourceClick()
{
    FileDialogRequest request;
    request.initialFolder = ui->edtSource->text();
    request.filters = {QStringLiteral("Access databases|*.accdb *.mdb"), QStringLiteral("All files|*")};
    request.fileMustExist = true;
    const std::optional<QString> chosen = m_dialogs.getOpenFileName(request);
    if (!chosen)
        return;
    ui->edtSource->setText(QDir::toNativeSeparators(*chosen));
    // A target is suggested only when the box is empty, so a target the user typed or chose is
    // kept.
    if (ui->edtTarget->text().trimmed().isEmpty())
        ui->edtTarget->setText(QDir::toNativeSeparators(defaultTargetFor(*chosen)));
}

void ImportWindow::BrowseDocumentsClick()
{
    const std::optional<QString> chosen = m_dialogs.getExistingDirectory(
        {QStringLiteral("The documents folder of the old roll"), ui->edtDocuments->text()});
    if (chosen)
        ui->edtDocuments->setText(QDir::toNativeSeparators(*chosen));
}

void ImportWindow::BrowseTargetClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("New roll");
    request.initialFolder = QFileInfo(ui->edtTarget->text()).absolutePath();
    request.suggestedName = QFileInfo(ui->edtTarget->text()).fileName();
    request.filters = {QStringLiteral("Corvane rolls|*.db")};
    request.defaultSuffix = QStringLiteral("db");
    const std::optional<QString> chosen = m_dialogs.getSaveFileName(request);
    if (chosen)
        ui->edtTarget->setText(QDir::toNativeSeparators(*chosen));
}

void ImportWindow::ImportClick()
{
    // Guards against re-entry through the event processing that runs during an import.
    if (m_importing)
        return;
    ImportRequest request;
    request.sourcePath = ui->edtSource->text().trimmed();
    request.targetPath = ui->edtTarget->text().trimmed();
    request.documentsSource = ui->edtDocuments->text().trimmed();
    // The documents folder is optional; only the source and the target are required.
    if (request.sourcePath.isEmpty() || request.targetPath.isEmpty()) {
        m_dialogs.showMessage(BoxKind::Warning,
                              QStringLiteral("Please choose the Access roll and the new roll to create."),
                              BoxButton::Ok);
        return;
    }
    // Clears the counts of an earlier run; the table-name column keeps its text.
    for (int row = 0; row < ui->tblProgress->rowCount(); ++row) {
        for (int column = ReadColumn; column <= RefusedColumn; ++column)
            ui->tblProgress->item(row, column)->setText(QString());
    }
    ui->txtSummary->clear();
    ui->barProgress->setValue(0);

    setImporting(true);
    try {
        // Without the settings key there is no documents folder to copy into (and ReadRegString's
        // stand-in text "N/A" must never become one).
        if (!request.documentsSource.isEmpty() && m_store.keyExists(CorvaneKey))
            request.documentsTarget =
                ReadRegString(m_dialogs, m_store, CorvaneKey, QStringLiteral("Documents"));
        // Errors from reading the settings, from opening the file or from the import itself all
        // reach the catch blocks below. Each of those blocks ends the importing state first.
        std::unique_ptr<TableSource> source = m_openSource(request.sourcePath);
        ImportObserver observer;
        observer.progress = [this](const TableReport& table) { showProgress(table); };
        observer.cancelled = [this] { return m_cancelRequested; };
        QStringList notices;
        // Notices accumulate, so each new one shows under the earlier ones. The summary is
        // appended after them at the end.
        observer.notice = [this, &notices](const QString& text) {
            notices.append(text);
            ui->txtSummary->setPlainText(notices.join(u'\n'));
        };
        const ImportSummary summary = importRoll(*source, request, observer);
        // Importing ends before the message boxes appear, so the button already reads Close and
        // the inputs are usable again.
        setImporting(false);
        ui->barProgress->setValue(ui->barProgress->maximum());
        notices.append(summary.text());
        ui->txtSummary->setPlainText(notices.join(u'\n'));
        m_dialogs.showMessage(summary.complete() ? BoxKind::Information : BoxKind::Warning,
                              summary.complete()
                                  ? QStringLiteral("The roll was imported completely.")
                                  : QStringLiteral("The roll was imported, but not everything came over: "
                                                   "see the summary."),
                              BoxButton::Ok);
        // Also offered after an incomplete import, because the roll was still made.
        offerAsConfiguredRoll(request.targetPath);
    } catch (const ImportCancelled& cancelled) {
        // A cancelled import is reported as information, not as an error box.
        setImporting(false);
        ui->txtSummary->setPlainText(cancelled.message());
        m_dialogs.information(cancelled.message());
    } catch (const std::exception& error) {
        setImporting(false);
        ui->txtSummary->setPlainText(errorText(error));
        m_dialogs.showMessage(BoxKind::Error, errorText(error), BoxButton::Ok);
    }
}

void ImportWindow::offerAsConfiguredRoll(const QString& target)
{
    // The absolute native path is both shown and stored, so a relative target is saved resolved
    // against the current folder.
    const QString path = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
    const BoxButton answer = m_dialogs.showMessage(
        BoxKind::Question, QStringLiteral("Make the new roll \"%1\" the roll that Corvane opens?").arg(path),
        BoxButton::Yes | BoxButton::No);
    if (answer == BoxButton::Yes)
        WriteRegString(m_dialogs, m_store, CorvaneKey, QStringLiteral("DataPath"), path);
}

void ImportWindow::CancelClick()
{
    if (m_importing) {
        // Disabling the button allows a single request; setImporting enables it again when the
        // import ends.
        m_cancelRequested = true;
        ui->btnCancel->setEnabled(false);
        return;
    }
    close();
}

void ImportWindow::reject()
{
    // Escape while importing cancels the import; the window stays until it has stopped.
    if (m_importing) {
        CancelClick();
        return;
    }
    QDialog::reject();
}

void ImportWindow::closeEvent(QCloseEvent* event)
{
    if (m_importing) {
        CancelClick();
        // The window cannot be closed while importing. Once the import has stopped, closing works
        // again.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ImportWindow::showProgress(const TableReport& table)
{
    // A report for a table that is not in rollTableNames updates nothing in the grid but still
    // handles events.
    const int row = int(rollTableNames().indexOf(table.table));
    if (row >= 0) {
        ui->tblProgress->item(row, ReadColumn)->setText(QString::number(table.read));
        ui->tblProgress->item(row, WrittenColumn)->setText(QString::number(table.written));
        ui->tblProgress->item(row, RefusedColumn)->setText(QString::number(table.refused));
        ui->tblProgress->scrollToItem(ui->tblProgress->item(row, TableColumn));
        // Whole tables step the bar; the rows of the current one fill its step.
        const int perTable = 1000;
        ui->barProgress->setMaximum(int(rollTableNames().size()) * perTable);
        // Example: with 6 tables the maximum is 6000. Table row 2 with 250 of 1000 expected rows
        // read gives 2000 + 250 = 2250. Reads past the expected count are capped at a full step.
        const qint64 within =
            table.expected > 0 ? std::min<qint64>(perTable, table.read * perTable / table.expected) : 0;
        ui->barProgress->setValue(row * perTable + int(within));
    }
    // The window stays answerable while the rows are copied: Cancel is read between the steps.
    QCoreApplication::processEvents();
}

void ImportWindow::setImporting(bool importing)
{
    m_importing = importing;
    // Clearing the flag at both start and end means a Cancel left over from an earlier run cannot
    // stop the next import.
    m_cancelRequested = false;
    for (QWidget* widget : {static_cast<QWidget*>(ui->edtSource), static_cast<QWidget*>(ui->edtDocuments),
                            static_cast<QWidget*>(ui->edtTarget), static_cast<QWidget*>(ui->btnSource),
                            static_cast<QWidget*>(ui->btnDocuments), static_cast<QWidget*>(ui->btnTarget),
                            static_cast<QWidget*>(ui->btnImport)})
        widget->setEnabled(!importing);
    // Enabled in both states, which undoes the disabling done by CancelClick.
    ui->btnCancel->setEnabled(true);
    ui->btnCancel->setText(importing ? QStringLiteral("Cancel") : QStringLiteral("Close"));
    // Lets the disabled inputs repaint before the import starts blocking the window.
    if (importing)
        QCoreApplication::processEvents();
}
