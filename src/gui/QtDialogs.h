#pragma once

#include "core/Dialogs.h"

// The Dialogs of the running programs: Qt's message boxes and file dialogs, the desktop's "open",
// the report preview. Every box carries the application title as its caption.
class QtDialogs : public Dialogs
{
public:
    explicit QtDialogs(const QString& applicationTitle) : m_title(applicationTitle) {}

    BoxButton showMessage(BoxKind kind, const QString& text, BoxButtons buttons) override;
    std::optional<QString> getOpenFileName(const FileDialogRequest& request) override;
    std::optional<QString> getSaveFileName(const FileDialogRequest& request) override;
    std::optional<QString> getExistingDirectory(const FolderDialogRequest& request) override;
    void openWithShell(const QString& path) override;
    void showReportPreview(const PreparedReport& report) override;
    void showErrorReport(const QString& errorText) override;
    std::optional<LabelStockChoice> chooseLabelStock(const LabelStockRequest& request) override;
    std::optional<QString> askPassword(const QString& text) override;

private:
    QString m_title;
};
