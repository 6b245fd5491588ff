/*
 * Implements Dialogs with Qt. Each dialog is modal, parented to the active modal widget or else
 * the active window, and captioned with m_title. Message boxes map BoxButton flags onto Qt's
 * standard buttons and back again. The file dialogs translate the request's filters and start
 * folder before exec, and return a path with native separators, or nullopt when cancelled. Opening
 * with the desktop runs xdg-open asynchronously when it is found and reports a failure from its
 * exit status; otherwise it falls back to QDesktopServices.
 */
#include "gui/QtDialogs.h"

#include "gui/LabelStockDialog.h"

#include "reports/preview/ReportPreviewDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

QWidget* dialogParent()
{
    // The modal widget comes first so that a box opened from another dialog stacks on it; with
    // neither widget active, the dialog has no parent.
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                             : QApplication::activeWindow();
}

// Plain and Custom both get no icon.
QMessageBox::Icon iconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Information:
        return QMessageBox::Information;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Error:
        return QMessageBox::Critical;
    case BoxKind::Question:
        return QMessageBox::Question;
    case BoxKind::Plain:
    case BoxKind::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// "Description|pattern" entries become Qt's "Description (pattern)". The pattern "*.*" means every file
// where it comes from; here it would pass only names with a dot, so it becomes "*".
QStringList qtFilters(const QStringList& filters)
{
    QStringList result;
    for (const QString& entry : filters) {
        // Entries without a bar pass through unchanged. "Text|*.txt;*.*" becomes "Text (*.txt *)".
        const qsizetype bar = entry.indexOf(QLatin1Char('|'));
        if (bar < 0) {
            result.append(entry);
            continue;
        }
        const QString description = entry.left(bar).trimmed();
        // Patterns are split on runs of whitespace or semicolons, and empty pieces are dropped.
        QStringList patterns =
            entry.mid(bar + 1).split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        result.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' '))));
    }
    return result;
}

std::optional<QString> runFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(dialogParent());
    dialog.setAcceptMode(mode);
    if (!request.title.isEmpty())
        dialog.setWindowTitle(request.title);
    // Only an open dialog with fileMustExist insists on an existing file; a save dialog always
    // takes any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen && request.fileMustExist ? QFileDialog::ExistingFile
                                                                                : QFileDialog::AnyFile);
    // The save dialog never asks before overwriting.
    if (mode == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // The filter comes before the names: choosing a filter replaces the extension of the name on show.
    const QStringList filters = qtFilters(request.filters);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex is 1-based, and out of range it falls back to the first filter: 0 gives -1,
        // so the first; 3 with two filters also gives the first.
        const int index = request.filterIndex - 1;
        dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
    }
    const QFileInfo initial(request.initialFolder);
    // A folder is opened as it is; a file path opens its folder and preselects the file if it
    // exists.
    if (!request.initialFolder.isEmpty()) {
        if (initial.isDir())
            dialog.setDirectory(initial.absoluteFilePath());
        else {
            dialog.setDirectory(initial.absolutePath());
            if (initial.exists())
                dialog.selectFile(initial.fileName());
        }
    }
    // Selected after the start folder, so a suggested name replaces a preselected file.
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Only the first selected file is returned.
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace

BoxButton QtDialogs::showMessage(BoxKind kind, const QString& text, BoxButtons buttons)
{
    // The box starts with no buttons; the flags add them below.
    QMessageBox box(iconOf(kind), m_title, text, QMessageBox::NoButton, dialogParent());
    // The texts carry file names, database messages and typed values: never markup.
    box.setTextFormat(Qt::PlainText);
    const std::pair<BoxButton, QMessageBox::StandardButton> map[] = {
        {BoxButton::Yes, QMessageBox::Yes},         {BoxButton::No, QMessageBox::No},
        {BoxButton::Ok, QMessageBox::Ok},           {BoxButton::Save, QMessageBox::Save},
        {BoxButton::Discard, QMessageBox::Discard}, {BoxButton::Cancel, QMessageBox::Cancel}};
    for (const auto& [ours, qt] : map) {
        if (buttons.testFlag(ours))
            box.addButton(qt);
    }
    // With no flags at all the box still gets Ok, so that it can be dismissed.
    if (buttons == BoxButtons(BoxButton::None))
        box.addButton(QMessageBox::Ok);
    // Closing without a button (Escape or the window's close) gives Cancel if the box offered it,
    // else Ok.
    const BoxButton onClose = buttons.testFlag(BoxButton::Cancel) ? BoxButton::Cancel : BoxButton::Ok;
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // The clicked button is matched back to our enum through the same table.
    for (const auto& [ours, qt] : map) {
        if (clicked && clicked == box.button(qt))
            return ours;
    }
    return onClose;
}

std::optional<QString> QtDialogs::getOpenFileName(const FileDialogRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::getSaveFileName(const FileDialogRequest& request)
{
    return runFileDialog(request, QFileDialog::AcceptSave);
}

std::optional<QString> QtDialogs::getExistingDirectory(const FolderDialogRequest& request)
{
    // Qt's own dialog on every desktop, so that the browser has neither an edit line nor a button that
    // makes a new folder: a folder is chosen from the tree, never typed or made here.
    QFileDialog dialog(dialogParent(), request.caption, request.rootFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    // These parts are found by their object names; a name that is not found is skipped.
    for (const char* name : {"fileNameEdit", "fileNameLabel", "newFolderButton"}) {
        if (auto* part = dialog.findChild<QWidget*>(QLatin1String(name)))
            part->hide();
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

// The desktop's opener tells that no program takes the file only by its exit status, after the call
// has returned; the box comes then. The opener is left to run when the program ends first: it may be
// the viewer itself by then.
void QtDialogs::openWithShell(const QString& path)
{
    // Built once, and captured by both handlers below.
    const QString noProgram =
        QStringLiteral("Corvane: No program on this computer opens \"%1\". Install one for "
                       "this kind of file (or choose one in the desktop's settings), then "
                       "try again.")
            .arg(path);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Without xdg-open, the desktop services report failure at once through their return
        // value.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            plain(noProgram);
        return;
    }
    // The process has no parent; each failure handler deletes it with deleteLater.
    auto* process = new QProcess;
    // The opener's output and error text are discarded.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [dialogs = *this, process, noProgram](int code, QProcess::ExitStatus status) mutable {
                         process->deleteLater();
                         if (status != QProcess::NormalExit || code != 0)
                             dialogs.plain(noProgram);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [dialogs = *this, process, noProgram](QProcess::ProcessError error) mutable {
                         // A process that fails to start never sends finished, so only that error
                         // is handled here; other errors end in finished, which reports them.
                         if (error != QProcess::FailedToStart)
                             return;
                         process->deleteLater();
                         dialogs.plain(noProgram);
                     });
    process->start(opener, {path});
}

void QtDialogs::showReportPreview(const PreparedReport& report)
{
    ReportPreviewDialog preview(report, dialogParent(), this);
    preview.exec();
}

void QtDialogs::showErrorReport(const QString& errorText)
{
    // Only Ok, and plain text, as for every message box.
    QMessageBox box(QMessageBox::Critical, m_title, errorText, QMessageBox::Ok, dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<LabelStockChoice> QtDialogs::chooseLabelStock(const LabelStockRequest& request)
{
    LabelStockDialog dialog(request, dialogParent());
    dialog.setWindowTitle(m_title);
    // The choice is read only after the dialog has been accepted.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

std::optional<QString> QtDialogs::askPassword(const QString& text)
{
    bool accepted = false;
    // An accepted empty password gives an empty string, distinct from nullopt for a cancel.
    const QString password =
        QInputDialog::getText(dialogParent(), m_title, text, QLineEdit::Password, QString(), &accepted);
    if (!accepted)
        return std::nullopt;
    return password;
}
