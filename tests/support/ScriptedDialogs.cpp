/*
 * Stands in for the user in tests. Each Dialogs call is first appended to its public record list,
 * then answered from its own private queue, or with a default when that queue is empty. Box texts
 * and error reports both go into `transcript`, which keeps the order in which they were mixed.
 * `clear()` empties only the records, so answers queued beforehand still apply afterwards.
 */
#include "ScriptedDialogs.h"

BoxButton ScriptedDialogs::showMessage(BoxKind kind, const QString& text, BoxButtons buttons)
{
    const Box box{kind, text, buttons};
    boxes.append(box);
    transcript.append(text);
    // The hook runs before an answer is taken, so `boxes` and `transcript` already include this
    // box when it looks at them.
    if (m_onMessage)
        m_onMessage(box);
    // A queued answer is returned whatever buttons were offered: a queued Yes comes back even from
    // an Ok-only box.
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    if (buttons.testFlag(BoxButton::Ok))
        return BoxButton::Ok;
    return BoxButton::Cancel;
}

std::optional<QString> ScriptedDialogs::getOpenFileName(const FileDialogRequest& request)
{
    openRequests.append(request);
    // Open and save dialogs share one queue, so names are used in call order across both; queueing
    // a nullopt cancels just that one dialog and leaves the later answers in place.
    return m_fileNames.isEmpty() ? std::nullopt : m_fileNames.dequeue();
}

std::optional<QString> ScriptedDialogs::getSaveFileName(const FileDialogRequest& request)
{
    saveRequests.append(request);
    return m_fileNames.isEmpty() ? std::nullopt : m_fileNames.dequeue();
}

std::optional<QString> ScriptedDialogs::getExistingDirectory(const FolderDialogRequest& request)
{
    folderRequests.append(request);
    return m_folders.isEmpty() ? std::nullopt : m_folders.dequeue();
}

void ScriptedDialogs::openWithShell(const QString& path)
{
    shellOpened.append(path);
}

void ScriptedDialogs::showReportPreview(const PreparedReport& report)
{
    reports.append(report);
}

void ScriptedDialogs::showErrorReport(const QString& errorText)
{
    errorReports.append(errorText);
    transcript.append(QStringLiteral("REPORT: ") + errorText);
}

QStringList ScriptedDialogs::boxTexts() const
{
    QStringList texts;
    for (const Box& box : boxes)
        texts.append(box.text);
    return texts;
}

std::optional<LabelStockChoice> ScriptedDialogs::chooseLabelStock(const LabelStockRequest& request)
{
    stockRequests.append(request);
    // The current choice is echoed back, so an empty queue reads as "kept"; only a queued nullopt
    // reads as cancelled.
    return m_stocks.isEmpty() ? std::optional<LabelStockChoice>(request.current) : m_stocks.dequeue();
}

std::optional<QString> ScriptedDialogs::askPassword(const QString& text)
{
    passwordQuestions.append(text);
    return m_passwords.isEmpty() ? std::nullopt : m_passwords.dequeue();
}

void ScriptedDialogs::clear()
{
    passwordQuestions.clear();
    boxes.clear();
    errorReports.clear();
    openRequests.clear();
    saveRequests.clear();
    folderRequests.clear();
    shellOpened.clear();
    reports.clear();
    stockRequests.clear();
    transcript.clear();
}
