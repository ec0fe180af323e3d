// Private to the SQLite binding: the cipher layer of keyed databases, a VFS
// over the default one that enciphers every page of the database, its rollback
// journal and its WAL with AES-256-GCM, and its temporary files (sorts,
// temporary tables, statement journals) with a key of their own per file.
// Connections of keyed databases open
// through it and then hand it the key with a file control.
#pragma once

#include <string>

struct sqlite3;

namespace vq {

// The name of the VFS to open keyed databases with; registers it on first use.
const char* CipherVFSName();

// Hands the key to a connection opened through the cipher VFS. A new, empty
// file gets its plain head (signature, salt, key check) and enciphered pages;
// an existing file must carry the head and a key that matches its check.
// Returns an SQLite result code: 0, 26 (not a database: wrong key or a file
// that is not enciphered) or 12 (not found: the connection does not use the
// cipher VFS).
int ApplyCipherKey(sqlite3* db, const std::string& password);

// Connections of the pragma-keyed kind hand it the key with
// "pragma key = '...'", which the layer takes as a file control and answers
// as ApplyCipherKey does; ReserveCipherBytes then finishes the keying.
void ReserveCipherBytes(sqlite3* db);

// The signature at the start of every enciphered file keyed by a password,
// and of those keyed by the pragma.
inline constexpr char kCipherSignature[] = "SQLeet format 3";
inline constexpr char kPragmaKeyedSignature[] = "7DB3";

}  // namespace vq
