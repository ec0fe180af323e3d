// vq7-print [--xml] LAYOUT DATA OUT: runs a stored layout over a stored data
// source (resource form or component text) and writes OUT by its extension:
// ".txt" the run's text. The file appears whole or not at all.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: vq7-print [--xml] LAYOUT DATA OUT\n  OUT ending in .txt receives the printed text\n");
  return 2;
}

// Writes beside the target, then renames: readers never see half a file.
void WriteWhole(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path temp = target;
  temp += ".part";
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

std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  return vq::LowerCase(ext);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool xml = false;
  if (argc > 1 && std::strcmp(argv[1], "--xml") == 0) {
    xml = true;
    first = 2;
  }
  if (argc - first != 3) return Usage();
  const std::string layoutPath = argv[first], dataPath = argv[first + 1], outPath = argv[first + 2];
  try {
    const std::string ext = Extension(outPath);
    if (ext != ".txt") throw vq::Exception("cannot write \"" + ext + "\" files; use .txt");
    if (xml) throw vq::Exception("tagged output is not available");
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
    report.Prepare();
    WriteWhole(outPath, report.Printer()->OutBufList()->GetText());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vq7-print: %s\n", e.what());
    return 1;
  }
  return 0;
}
