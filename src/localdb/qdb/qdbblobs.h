// Whole values of QDB blob fields for the layers above: a blob field, a blob
// field with a "BLEN_<name>" integer companion holding its used length, or a
// 32-bit integer field named "BLST_..." holding the first block of a blob in
// the table's ".bls" file beside the database. One thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/object.h"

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
// Replaces the whole value; the table must be inserting or editing. The
// copier's form leaves the flush of the blob file to the caller (flush false)
// and logs its steps (logSteps, code 22).
void String2Blob(TQdbField& field, const std::string& bytes, bool flush = true, bool logSteps = false);

// String2Blob of a BLST field whose record names blob n (0 for none): for
// a data set that holds the record being inserted. Answers the blob written.
std::uint32_t String2BlstBlob(TQdbField& field, std::uint32_t n, const std::string& bytes, bool flush = true,
                              bool logSteps = false);

// Part of the value from offset: count bytes, or all that remain for -1;
// more is true when bytes remain after the part. A BLST blob that cannot be
// read is reported (4128) and reads empty.
std::string ReadQdbBlobPart(TQdbField& field, std::uint32_t offset, std::int64_t count, bool& more);
// Writes count bytes at offset for the blob stream called name. A BLST
// field's value goes into the blob cached under the stream's name and the
// blob the record named stays untouched until ReleaseBlobName; truncate ends
// the value after the bytes (a stream opened for writing only). Answers the
// blob a BLST field now names (0 for other fields).
std::uint32_t WriteQdbBlobPart(TQdbField& field, const void* bytes, std::uint32_t count, bool inserting,
                               const std::string& name, std::uint32_t offset, bool truncate);

// The shared-name cache of blob streams: the blob cached under name, or a
// new blob holding a write slot (removed at the next open of the file when
// a write is interrupted).
std::uint32_t BlobByName(TBlobFile& file, const std::string& name);
void ForgetBlobName(const std::string& name);
void SetBlobName(const std::string& name, std::uint32_t blob);
// Deletes the blob cached under name (unless 0) and forgets the name;
// failures are swallowed.
void ReleaseBlobName(TQdbField& field, const std::string& name);

// How objects of a class are read from and written into a field (a string
// list's text, for example).
using TQdbFieldObjectProc = std::function<void(TQdbField&, TObject&)>;
void RegisterFieldClass(TClass cls, TQdbFieldObjectProc read, TQdbFieldObjectProc write);
// The routines of the object's class or its nearest registered ancestor;
// false when none is registered.
bool ReadFieldObject(TQdbField& field, TObject& object);
bool WriteFieldObject(TQdbField& field, TObject& object);

}  // namespace vq
