// One table as one text: the rows the report server answers for a statement
// and the cube files it builds from a cube's rows. A header, then the memory
// table's structure and record texts, each behind its 32-bit length, so a
// reader checks every size against the bytes left before it allocates. The
// packed form (kept cube data) is the header "VQ7ROWZ1", the 32-bit length of
// the plain text, and that text deflated (zlib).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

class TDataSet;
class TMemoryTable;

// The header that opens every row-set text.
inline constexpr std::string_view kRowSetHeader{"VQ7ROWS1"};
inline constexpr std::string_view kPackedRowSetHeader{"VQ7ROWZ1"};
// The largest plain text a packed one may unpack to.
inline constexpr uint32_t kMaxRowSetBytes = 1u << 30;

std::string RowSetText(const TMemoryTable& table);
std::string PackedRowSetText(const TMemoryTable& table);
// Replaces table by the text's, plain or packed; raises MTError when the text
// is not one whole row-set text (another header, a length beyond the bytes
// left, bytes after the records, records that do not fill their count, a
// packed text that does not unpack to exactly its stated length).
void LoadRowSetText(std::string_view text, TMemoryTable& table);
// Reads a cube file (a row-set text kept in a file); EFOpenError when it
// cannot be read, MTError as above.
void LoadCubeDataFile(const std::string& fileName, TMemoryTable& table);

// The rows of an open data set from its first row, each field in the slot
// its type asks for (texts get the longest value's size, at least 1).
TMemoryTable MemoryTableOfDataSet(TDataSet& rows);

}  // namespace vq
