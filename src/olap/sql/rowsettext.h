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
// The largest plain text, kept packed or not: the writer refuses a larger
// table and a reader refuses a text that states more, before it allocates.
// A cube's rows are read whole into memory and pivoted there beside their
// members, so 256 MiB of rows is already more than a station pivots at its
// work; a packed text of a few hundred kilobytes must not be able to ask for
// more memory than that.
inline constexpr uint32_t kMaxRowSetBytes = 256u << 20;

std::string RowSetText(const TMemoryTable& table);
std::string PackedRowSetText(const TMemoryTable& table);
// Replaces table by the text's, plain or packed; raises MTError when the text
// is not one whole row-set text (another header, a length beyond the bytes
// left, bytes after the records, records that do not fill their count, a
// packed text that does not unpack to exactly its stated length, a length
// above kMaxRowSetBytes). A packed text is unpacked once, its records
// straight into the table.
void LoadRowSetText(std::string_view text, TMemoryTable& table);
// The same, the table taking a plain text's bytes as its records without a copy.
void LoadRowSetText(std::string&& text, TMemoryTable& table);
// Reads a cube file (a row-set text kept in a file); EFOpenError when it
// cannot be read, MTError as above. The file's bytes are held once.
void LoadCubeDataFile(const std::string& fileName, TMemoryTable& table);

// The rows of an open data set from its first row, each field in the slot
// its type asks for (texts get the longest value's size, at least 1).
TMemoryTable MemoryTableOfDataSet(TDataSet& rows);

}  // namespace vq
