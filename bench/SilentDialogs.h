#pragma once

#include "core/Dialogs.h"

#include <QtGlobal>

// The boxes and dialogs of a benchmark: every box is answered with its first choice, every dialog is
// cancelled, and an error report ends the run. What a shown report does is left to each benchmark.
class SilentDialogs : public Dialogs
{
public:
    BoxButton showMessage(BoxKind, const QString&, BoxButtons buttons) override
    {
        return buttons.testFlag(BoxButton::Yes) ? BoxButton::Yes : BoxButton::Ok;
    }
    std::optional<QString> getOpenFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> getSaveFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> getExistingDirectory(const FolderDialogRequest&) override { return std::nullopt; }
    void openWithShell(const QString&) override {}
    void showErrorReport(const QString& text) override { qFatal("unexpected error: %s", qPrintable(text)); }
};
