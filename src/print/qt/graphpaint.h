// Pictures of a graphic report's prepared pages: painting on any QPainter
// (the preview, a printer), pages to PNG, and the whole report to PDF with
// its texts kept as text. GUI thread.
#pragma once

#include <string>
#include <vector>

class QImage;
class QPainter;

namespace vq {

struct TGraphPreparedPage;

// Paints one page at scale (device pixels per layout unit) from the
// painter's origin.
void PaintGraphPage(QPainter& painter, const TGraphPreparedPage& page, double scale);
// The page at dpi dots per inch on a white background.
QImage GraphPageImage(const TGraphPreparedPage& page, int dpi = 96);
// Raises Exception when the file cannot be written.
void SaveGraphPagePng(const TGraphPreparedPage& page, const std::string& path, int dpi = 96);
void SaveGraphPdf(const std::vector<TGraphPreparedPage>& pages, const std::string& path);

}  // namespace vq
