#pragma once

#include <QString>

#include <vector>

// libxlsxwriter does not see every failed write (of its temporary files, or of the last bytes of the
// workbook), so a workbook is read back before it takes its target's place: every member of the zip
// file inflated and checked against its CRC and size, and each sheet holding the rows written to it
// (`rowsPerSheet`, in the order the sheets were added). Returns what is wrong, or an empty text.
QString workbookFault(const QString& path, const std::vector<quint32>& rowsPerSheet);
