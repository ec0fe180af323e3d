// PDF of printed pages: one PDF page per page buffer, the text drawn as text
// in the printer's character cells. Needs a QGuiApplication.
#pragma once

#include <string>

namespace vq {

class TPDPrinter;
class TOutBufferList;

// Writes every page of `pages` into a PDF file at `path`; raises Exception
// when the file cannot be written.
void WritePagesPdf(const TPDPrinter& printer, const TOutBufferList& pages, const std::string& path);

}  // namespace vq
