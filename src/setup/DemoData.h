#pragma once

#include <QString>

// Fills a new database with a small, realistic roll: members with beneficiaries (some flagged for
// cards, a few sharing a certificate number, one without a join date), non-members, deletion
// records and documents whose files are written into the documents folder.
void fillDemoData(const QString& databasePath, const QString& documentsFolder);
