// Whole values of QDB blob fields for the layers above: a blob field, a blob
// field with a "BLEN_<name>" integer companion holding its used length, or a
// 32-bit integer field named "BLST_..." holding the first block of a blob in
// the table's ".bls" file beside the database. One thread at a time.
#pragma once

#include <functional>
#include <string>

namespace vq {

class TBlobFile;
class TQdbField;

// The blob file of a field's database (the file name with ".bls"): kept
// open for the process, created with 4,096-byte blocks and 256 free blocks
// when missing.
TBlobFile& GetBlobStoreFunc(TQdbField& field);
// Closes and forgets every cached blob file (program end; tests).
void CloseBlobStores();

bool IsBlstField(TQdbField& field);
// The field's "BLEN_" companion, nullptr when it has none.
TQdbField* BlenCompanion(TQdbField& field);

// The whole value as bytes. A BLST blob that cannot be read raises the
// 4128 report instead of returning part of the value.
std::string Blob2String(TQdbField& field);
// Replaces the whole value; the table must be inserting or editing.
void String2Blob(TQdbField& field, const std::string& bytes);

}  // namespace vq
