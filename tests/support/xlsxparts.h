// A part of a workbook as its zip container holds it, unpacked by an
// independent reader (Python's zipfile), for tests that look at the XML a
// spreadsheet export wrote.
#pragma once

#include <string>

#include "support/childprocess.h"

namespace vq::test {

// The text of part ("xl/workbook.xml") of the workbook file; empty when the
// file or the part cannot be read (or no reader is installed).
inline std::string XlsxPart(const std::string& file, const std::string& part) {
  const auto [status, text] = RunShell(
      "/usr/bin/python3 -c 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])"
      ".decode(\"utf-8\"))' '" +
      file + "' '" + part + "'");
  return status == 0 ? text : std::string();
}

}  // namespace vq::test
