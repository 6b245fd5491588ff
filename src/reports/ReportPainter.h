#pragma once

#include "reports/PreparedReport.h"

#include <QString>

#include <functional>

class QPainter;

// Paints one prepared page with the painter's origin at the paper's top-left corner. Millimetres
// become device units through the device's logical DPI, times `zoom`. The paper itself is not
// filled; callers that show a page on screen draw the sheet first.
// `highlight`, if valid, is an item of this page drawn with a marker behind it (the preview's find).
void paintReportPage(QPainter& painter, const PreparedReport& report, int page, qreal zoom = 1.0,
                     int highlight = -1);

// Writes every page to a PDF file: each page on its own paper and in its own orientation, no extra
// margins. Returns false when the file cannot be written.
bool writePdf(const PreparedReport& report, const QString& path);
// The same, telling `progress` after each page how many of how many are written; when it answers
// false the export stops, the file is removed and the result is false.
bool writePdf(const PreparedReport& report, const QString& path,
              const std::function<bool(int written, int total)>& progress);

// Follows a long output page by page: called with the pages done and the pages in all, before the
// first page and after each; returning false stops the output.
using PageProgress = std::function<bool(int done, int total)>;

enum class OutputResult
{
    Written,
    Cancelled,
    Failed,
};

// Writes every page to a PDF file that appears only when it is whole: the pages go to a temporary file
// beside it, which replaces the file at the end. A cancelled or failed export leaves no file behind
// (and a file that was there as it was). The file is checked whole on the disk before it replaces
// anything; a target that is there but is no regular file (a device, a folder, a pipe) is refused and
// kept. A report whose reading failed is not written. `whyFailed`, if given, receives the reason of a
// failure in plain words. May run on any thread.
OutputResult exportPdf(const PreparedReport& report, const QString& path, const PageProgress& progress = {},
                       QString* whyFailed = nullptr);

// Why a path may not be written as an output file (it names something other than a regular file), or
// an empty text when it may.
QString outputTargetRefusal(const QString& path);
