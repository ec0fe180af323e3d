// vq7-print [--xml] [--charsets MAIN[,ALT]] LAYOUT DATA OUT: runs a stored
// layout over a stored data source (resource form or component text) and
// writes OUT by its extension: ".txt" the run's text, ".png" one image per
// page (OUT, then OUT-2.png ...), ".pdf" all pages; with --xml, ".txt"
// receives the tagged run, one element a CR LF line. --charsets gives the
// printer's main and alternative charsets (the manager's system parameters 82
// and 83; 1 by default). Files appear whole or not at all. vq7-print
// --sources prints "Class:Dataset,Dataset,..." for every registered data
// source class.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include "core/text/charsets.h"
#include "kernel/programcontext.h"
#include "print/data/receiptds.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdfout.h"
#include "print/qt/winprnt.h"
#include "print/script/pdinterp.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "script/commonns.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vq7-print [--xml] [--charsets MAIN[,ALT]] LAYOUT DATA OUT\n"
               "       vq7-print --sources\n"
               "  OUT ending in .txt receives the printed text, .png one image per page, .pdf all pages;\n"
               "  with --xml, OUT ending in .txt receives the tagged run;\n"
               "  --charsets: the printer's main and alternative charsets (163 prints Vietnamese);\n"
               "  --sources lists each data source class with the datasets it holds\n");
  return 2;
}

std::string PartName(const std::string& path) { return path + ".part"; }

// Writes beside the target, then renames: readers never see half a file.
void WriteWhole(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path temp = PartName(path);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw vq::Exception("cannot write " + temp.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw vq::Exception("cannot write " + temp.string());
    }
  }
  fs::rename(temp, target);
}

// Renames the finished parts into place, or removes them all.
class TParts {
 public:
  ~TParts() {
    std::error_code ignored;
    for (const std::string& p : parts_) std::filesystem::remove(PartName(p), ignored);
  }
  std::string Add(const std::string& path) {
    parts_.push_back(path);
    return PartName(path);
  }
  void Commit() {
    for (const std::string& p : parts_) std::filesystem::rename(PartName(p), p);
    parts_.clear();
  }

 private:
  std::vector<std::string> parts_;
};

// OUT for the first page, then "-2", "-3" ... before ".png".
std::string PagePath(const std::string& out, int page) {
  if (page == 0) return out;
  const size_t dot = out.size() - 4;
  return out.substr(0, dot) + "-" + std::to_string(page + 1) + out.substr(dot);
}

std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  return vq::LowerCase(ext);
}

}  // namespace

int main(int argc, char** argv) {
  // What the program talks to: nobody to ask, the system's clock and random numbers.
  vq::TUnattendedProgram program;
  // Layouts run their scripts here as in the manager.
  vq::script::RegisterScriptNamespaces();
  vq::InstallLayoutScripts();
  if (argc == 2 && std::strcmp(argv[1], "--sources") == 0) {
    vq::RegisterReceiptDataSources();
    for (const std::string& line : vq::DescribeReceiptDataSources()) std::printf("%s\n", line.c_str());
    return 0;
  }
  int first = 1;
  bool xml = false;
  vq::TReportSystemParams params;
  for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
    if (std::strcmp(argv[first], "--xml") == 0) {
      xml = true;
    } else if (std::strcmp(argv[first], "--charsets") == 0 && first + 1 < argc) {
      int32_t main = 0, alt = 0;
      const std::string value = argv[++first];
      const size_t comma = value.find(',');
      if (!vq::TryStrToInt(value.substr(0, comma), main) ||
          (comma != std::string::npos && !vq::TryStrToInt(value.substr(comma + 1), alt)))
        return Usage();
      params.MainCharset = main;
      params.AltCharset = comma != std::string::npos ? alt : main;
      if (main < 0 || main > 255 || *params.AltCharset < 0 || *params.AltCharset > 255) return Usage();
    } else {
      return Usage();
    }
  }
  if (argc - first != 3) return Usage();
  // Memos print for their charset as in the manager; the charsets given are
  // also the data languages' the texts are converted into.
  vq::MemoOutputTextHook.Set(&vq::ConvertPrinterText);
  vq::ReportSystemParamsHook.Set([params] { return params; });
  if (params.MainCharset) {
    vq::TDataLanguageSettings languages = vq::DataLanguageSettings();
    languages.MainCharset = static_cast<uint8_t>(*params.MainCharset);
    languages.AltCharset = static_cast<uint8_t>(*params.AltCharset);
    vq::SetDataLanguageSettings(languages);
  }
  const std::string layoutPath = argv[first], dataPath = argv[first + 1], outPath = argv[first + 2];
  // A command-line tool draws no windows.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  try {
    const std::string ext = Extension(outPath);
    if (ext != ".txt" && ext != ".png" && ext != ".pdf")
      throw vq::Exception("cannot write \"" + ext + "\" files; use .txt, .png or .pdf");
    if (xml && ext != ".txt") throw vq::Exception("--xml writes .txt files only");
    vq::LoadPrinterCodes();
    std::string loadError;
    vq::LayoutLoadErrorHook.Set([&](const std::string& message) { loadError = message; });
    vq::TPDReport report;
    report.LoadFromFile(layoutPath);
    if (!loadError.empty()) throw vq::Exception(layoutPath + ": " + loadError);
    vq::TPDDataSource source;
    source.LoadFromFile(dataPath);
    source.DefinitionFile.clear();
    report.SetDataSource(&source);
    if (xml) {
      vq::TStringList lines;
      report.PrepareXml(&lines, false);
      std::string text;
      for (int i = 0; i < lines.Count(); ++i) text += lines[i] + "\r\n";
      WriteWhole(outPath, text);
      return 0;
    }
    report.Prepare();
    const vq::TOutBufferList& pages = *report.Printer()->OutBufList();
    if (ext == ".txt") {
      WriteWhole(outPath, pages.GetText());
    } else {
      vq::TWinPrinter printer;
      printer.Assign(report.Printer());
      printer.Width = report.Printer()->Width;
      printer.MainCharset = report.Printer()->MainCharset;
      printer.AltCharset = report.Printer()->AltCharset;
      TParts parts;
      if (ext == ".pdf") {
        vq::WritePagesPdf(printer, pages, parts.Add(outPath));
      } else {
        if (pages.Count() == 0) throw vq::Exception("the layout printed no page");
        for (int p = 0; p < pages.Count(); ++p) {
          auto picture = printer.DrawBuffer(*pages.Items(p), 100);
          const QImage& image = static_cast<vq::TPageImage&>(*picture).Image();
          const std::string part = parts.Add(PagePath(outPath, p));
          if (image.isNull() || !image.save(QString::fromStdString(part), "PNG"))
            throw vq::Exception("cannot write " + PagePath(outPath, p));
        }
      }
      parts.Commit();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vq7-print: %s\n", e.what());
    return 1;
  }
  return 0;
}
