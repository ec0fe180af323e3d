// Creating a QDB file from a text description: a file line (file name and
// password), then table lines (name, key field count, page size) each
// followed by field lines (number, name, type name or letter, size).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vq {

// Message kinds: 2 information, 3 question (the answer is returned), 6 error.
using TQdbMessageCallback = std::function<std::string(int kind, const std::string& text)>;

// Makes the description's file line name fileName (its extension becomes
// ".qdb") and password; leaves the text alone when both are empty.
void SetDescriptionTarget(std::vector<std::string>& description, const std::string& fileName,
                          const std::string& password);

// Builds the file. With startLine 0 the file line is skipped. tableListFile,
// when not empty, names a text file of the tables to create. Engine result
// codes are reported through the callback, which may raise; a key field
// count above 255 or a size above 65,535 raises ERangeError.
void CreateDatabaseFromDescription(const std::vector<std::string>& description, int startLine,
                                   const std::string& fileName, const TQdbMessageCallback& message,
                                   const std::string& tableListFile, const std::string& password);

// The parts of one description line (exposed for tests and tools).
struct TDescriptionLine {
  enum Kind { Skip, File, Table, Field, Unrecognized } kind = Skip;
  std::vector<std::string> parts;
  int fieldType = -1;  // for field lines
};
TDescriptionLine ParseDescriptionLine(const std::string& line);

}  // namespace vq
