#pragma once

#include "core/Dialogs.h"
#include "reports/PreparedReport.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <functional>
#include <optional>

// A Dialogs for tests: records every box, dialog and shell call, and answers from queues.
// Unanswered boxes answer Ok (or Cancel when Ok is not offered); unanswered file and folder
// dialogs are cancelled.
class ScriptedDialogs : public Dialogs
{
public:
    struct Box
    {
        BoxKind kind;
        QString text;
        BoxButtons buttons;
    };

    BoxButton showMessage(BoxKind kind, const QString& text, BoxButtons buttons) override;
    std::optional<QString> getOpenFileName(const FileDialogRequest& request) override;
    std::optional<QString> getSaveFileName(const FileDialogRequest& request) override;
    std::optional<QString> getExistingDirectory(const FolderDialogRequest& request) override;
    void openWithShell(const QString& path) override;
    void showReportPreview(const PreparedReport& report) override;
    void showErrorReport(const QString& errorText) override;
    // Answers from its queue; with none queued, the current choice stands.
    std::optional<LabelStockChoice> chooseLabelStock(const LabelStockRequest& request) override;
    // Answers from its queue; with none queued, the user cancels.
    std::optional<QString> askPassword(const QString& text) override;

    // Answers, taken in order.
    void setNextAnswer(BoxButton button) { m_answers.enqueue(button); }
    void setNextFileName(std::optional<QString> fileName) { m_fileNames.enqueue(fileName); }
    void setNextFolder(std::optional<QString> folder) { m_folders.enqueue(folder); }
    void setNextLabelStock(std::optional<LabelStockChoice> choice) { m_stocks.enqueue(choice); }
    void setNextPassword(std::optional<QString> password) { m_passwords.enqueue(password); }
    // Runs when a box is shown (after it is recorded), e.g. to look at the state at that moment.
    void setOnMessage(std::function<void(const Box&)> hook) { m_onMessage = std::move(hook); }

    // What was shown, in order.
    QList<Box> boxes;
    QStringList errorReports;
    QList<FileDialogRequest> openRequests;
    QList<FileDialogRequest> saveRequests;
    QList<FolderDialogRequest> folderRequests;
    QStringList shellOpened;
    QList<PreparedReport> reports;
    QList<LabelStockRequest> stockRequests;
    QStringList passwordQuestions;

    // Texts of all boxes and error reports in the order shown, error reports prefixed "REPORT: ".
    QStringList transcript;

    QStringList boxTexts() const;
    void clear();

private:
    QQueue<BoxButton> m_answers;
    QQueue<std::optional<QString>> m_fileNames;
    QQueue<std::optional<QString>> m_folders;
    QQueue<std::optional<LabelStockChoice>> m_stocks;
    QQueue<std::optional<QString>> m_passwords;
    std::function<void(const Box&)> m_onMessage;
};
