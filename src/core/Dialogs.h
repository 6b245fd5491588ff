#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class PreparedReport;

// What a message box looks like: Plain has no icon and only OK; Custom is a question without icon.
enum class BoxKind
{
    Plain,
    Information,
    Warning,
    Error,
    Question,
    Custom,
};

enum class BoxButton
{
    None = 0x0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Save = 0x10,
    Discard = 0x20,
};
Q_DECLARE_FLAGS(BoxButtons, BoxButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(BoxButtons)

struct FileDialogRequest
{
    QString title;         // empty: the platform's own title
    QString initialFolder; // may name a file or be empty: the dialog then starts where it can
    QString suggestedName; // save dialogs: the file name filled in
    QStringList filters;   // entries "Description|pattern1 pattern2"
    int filterIndex = 1;   // 1-based; an index past the last entry selects the first
    QString defaultSuffix; // added to a name typed without an extension
    bool fileMustExist = false;
};

struct FolderDialogRequest
{
    QString caption;
    QString rootFolder;
};

// The label stock to print on and the label of the first sheet to start at (counted from 0).
struct LabelStockChoice
{
    QString stock;
    int firstPosition = 0;
};

struct LabelStockRequest
{
    QStringList stocks;        // the names offered
    QList<int> labelsPerSheet; // for each name
    LabelStockChoice current;  // preselected
};

// Every message box, file or folder dialog, shell call, report preview and error report of the
// programs goes through this seam, so that tests can see and answer them.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Returns the button pressed; closing the box counts as Cancel where Cancel is offered, else Ok.
    virtual BoxButton showMessage(BoxKind kind, const QString& text, BoxButtons buttons) = 0;
    virtual std::optional<QString> getOpenFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> getSaveFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> getExistingDirectory(const FolderDialogRequest& request) = 0;
    // Hands a file to the program the desktop associates with it; the result is not examined.
    virtual void openWithShell(const QString& path) = 0;
    // Shows a prepared report in the modal preview.
    virtual void showReportPreview(const PreparedReport& report) = 0;
    // The application's general error report for an error no handler caught.
    virtual void showErrorReport(const QString& errorText) = 0;
    // Asks for the label stock and the first label; nullopt when the user cancels. Without a person
    // to ask, the current choice stands.
    virtual std::optional<LabelStockChoice> chooseLabelStock(const LabelStockRequest& request)
    {
        return request.current;
    }

    // Asks for a password, typed without being shown; nullopt when the user cancels. The answer is
    // used once and never kept, written or logged. Without a person to ask, there is no answer.
    virtual std::optional<QString> askPassword(const QString& text)
    {
        Q_UNUSED(text);
        return std::nullopt;
    }

    void plain(const QString& text) { showMessage(BoxKind::Plain, text, BoxButton::Ok); }
    void information(const QString& text) { showMessage(BoxKind::Information, text, BoxButton::Ok); }
    // A question of the custom kind with Yes and Cancel: only Yes goes on.
    bool confirm(const QString& text)
    {
        return showMessage(BoxKind::Custom, text, BoxButton::Yes | BoxButton::Cancel) == BoxButton::Yes;
    }
};
