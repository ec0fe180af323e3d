// The preview window of a graphic report: its prepared pages one under the
// other, saved as PDF, PNG, text, CSV or an .xlsx workbook through the
// program's file dialog, or printed. The window keeps its own copy of the pages. GUI thread.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace vq {

class TGraphReport;
struct TGraphPreparedPage;

// Writes the prepared pages by the file's extension: .pdf, .png (page by
// page, the number before the extension from the second page on), .txt,
// .csv or .xlsx; raises Exception for any other kind.
void ExportGraphReport(const TGraphReport& report, const std::string& fileName);
// Opens a window on the report's prepared pages; the window frees itself.
QWidget* ShowGraphPreview(const TGraphReport& report);

}  // namespace vq
