#pragma once

#include "import/RollImport.h"

#include <QDialog>
#include <functional>
#include <memory>

class Dialogs;
class RegistryStore;
namespace Ui {
class ImportWindow;
}

// "Import an Access roll": picks the Access file, its old documents folder and the new roll, runs
// the import with its progress table by table (Cancel stops it and leaves nothing), shows the
// summary and offers to make the new roll the one Corvane opens.
class ImportWindow : public QDialog
{
    Q_OBJECT

public:
    using SourceOpener = std::function<std::unique_ptr<TableSource>(const QString& path)>;

    ImportWindow(Dialogs& dialogs, RegistryStore& store, QWidget* parent = nullptr);
    ~ImportWindow() override;

    // How the chosen file is opened; the Access reader unless a test gives another.
    void setSourceOpener(SourceOpener opener) { m_openSource = std::move(opener); }
    bool isImporting() const { return m_importing; }
    // How long the Access reader may give nothing before the file is taken for damaged.
    void setReaderWatchdog(int milliseconds) { m_watchdogMs = milliseconds; }

private Q_SLOTS:
    void BrowseSourceClick();
    void BrowseDocumentsClick();
    void BrowseTargetClick();
    void ImportClick();
    void CancelClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void showProgress(const TableReport& table);
    void setImporting(bool importing);
    void offerAsConfiguredRoll(const QString& target);

    std::unique_ptr<Ui::ImportWindow> ui;
    Dialogs& m_dialogs;
    RegistryStore& m_store;
    SourceOpener m_openSource;
    bool m_importing = false;
    bool m_cancelRequested = false;
    int m_watchdogMs = 5000;
};
