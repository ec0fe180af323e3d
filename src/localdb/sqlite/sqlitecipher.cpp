#include "localdb/sqlite/sqlitecipher_p.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace vq {

namespace {

// File layout of a keyed database: a plain head of kHeadSize bytes, then the
// pages as SQLite sees them, each enciphered on its own. SQLite is told to
// keep kReserve bytes free at the end of every page; they hold the page's
// nonce and authentication tag, so pages keep their size and offsets.
//
// Head: signature (16 bytes with its zero), format version, page size,
// reserve, PBKDF2 iterations (little-endian 32-bit each), salt, key check.
constexpr int kHeadSize = 4096;
constexpr int kReserve = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kFormatVersion = 1;
constexpr int kIterations = 100000;
// A head asking for more would stall every open; no file of ours does.
constexpr int kMaxIterations = 10000000;
constexpr int kOffVersion = 16;
constexpr int kOffPageSize = 20;
constexpr int kOffReserve = 24;
constexpr int kOffIterations = 28;
constexpr int kOffSalt = 32;
constexpr int kSaltSize = 16;
constexpr int kOffCheck = 48;
constexpr int kCheckSize = 32;
constexpr int kWalHeaderSize = 32;
constexpr int kWalFrameHeaderSize = 24;

// Temp: temporary databases, sort files, statement and temporary journals.
enum class Kind { Main, Journal, Wal, Temp, Other };

struct Key {
  unsigned char bytes[32];
  ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

void PutLE32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t GetLE32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One cipher context per direction, keyed once; each page sets its nonce.
class PageCipher {
 public:
  explicit PageCipher(const Key& key) : seal_(EVP_CIPHER_CTX_new()), open_(EVP_CIPHER_CTX_new()) {
    if (!seal_ || !open_ || EVP_EncryptInit_ex(seal_, EVP_aes_256_gcm(), nullptr, key.bytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(open_, EVP_aes_256_gcm(), nullptr, key.bytes, nullptr) != 1)
      throw std::bad_alloc();
  }
  ~PageCipher() {
    EVP_CIPHER_CTX_free(seal_);
    EVP_CIPHER_CTX_free(open_);
  }
  PageCipher(const PageCipher&) = delete;
  PageCipher& operator=(const PageCipher&) = delete;

  // Enciphers a page of size bytes from in to out; `number` binds it to its place.
  bool Seal(std::uint32_t number, const unsigned char* in, unsigned char* out, int size) {
    int body = size - kReserve, len = 0;
    unsigned char* nonce = out + body;
    unsigned char* tag = nonce + kNonceSize;
    unsigned char aad[4];
    PutLE32(aad, number);
    if (RAND_bytes(nonce, kNonceSize) != 1 || EVP_EncryptInit_ex(seal_, nullptr, nullptr, nullptr, nonce) != 1 ||
        EVP_EncryptUpdate(seal_, nullptr, &len, aad, sizeof aad) != 1 ||
        EVP_EncryptUpdate(seal_, out, &len, in, body) != 1 || EVP_EncryptFinal_ex(seal_, out + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(seal_, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
      return false;
    std::memset(tag + kTagSize, 0, kReserve - kNonceSize - kTagSize);
    return true;
  }

  // Deciphers a page in place; false (and a page of zeros, so no
  // unauthenticated byte gets out) when it does not authenticate. SQLite sees
  // the reserved bytes as zeros, as it left them.
  bool Open(std::uint32_t number, unsigned char* page, int size) {
    int body = size - kReserve, len = 0;
    unsigned char nonce[kNonceSize], tag[kTagSize], aad[4];
    std::memcpy(nonce, page + body, kNonceSize);
    std::memcpy(tag, page + body + kNonceSize, kTagSize);
    PutLE32(aad, number);
    bool ok = EVP_DecryptInit_ex(open_, nullptr, nullptr, nullptr, nonce) == 1 &&
              EVP_DecryptUpdate(open_, nullptr, &len, aad, sizeof aad) == 1 &&
              EVP_DecryptUpdate(open_, page, &len, page, body) == 1 &&
              EVP_CIPHER_CTX_ctrl(open_, EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
              EVP_DecryptFinal_ex(open_, page + len, &len) == 1;
    std::memset(ok ? page + body : page, 0, ok ? kReserve : size);
    return ok;
  }

 private:
  EVP_CIPHER_CTX* seal_;
  EVP_CIPHER_CTX* open_;
};

// Temporary files live only while their connection has them open, are
// written at any offset and length, and are read back only by this process:
// each gets a random key of its own, forgotten on close, and AES-256-CTR with
// the byte offset as counter, so any range enciphers and deciphers on its own.
class StreamCipher {
 public:
  StreamCipher() : ctx_(EVP_CIPHER_CTX_new()) {
    if (!ctx_ || RAND_bytes(key_, sizeof key_) != 1 ||
        EVP_EncryptInit_ex(ctx_, EVP_aes_256_ctr(), nullptr, key_, nullptr) != 1)
      throw std::bad_alloc();
  }
  ~StreamCipher() {
    EVP_CIPHER_CTX_free(ctx_);
    OPENSSL_cleanse(key_, sizeof key_);
  }
  StreamCipher(const StreamCipher&) = delete;
  StreamCipher& operator=(const StreamCipher&) = delete;

  // XORs bytes in place with the key stream at offset (enciphers and deciphers).
  bool Apply(unsigned char* bytes, int amount, sqlite3_int64 offset) {
    unsigned char iv[16] = {};
    auto block = static_cast<std::uint64_t>(offset) / 16;
    for (int i = 15; i >= 8; --i, block >>= 8) iv[i] = static_cast<unsigned char>(block);
    int len = 0;
    unsigned char skip[16];
    const int into = static_cast<int>(offset % 16);
    return EVP_EncryptInit_ex(ctx_, nullptr, nullptr, nullptr, iv) == 1 &&
           (into == 0 || EVP_EncryptUpdate(ctx_, skip, &len, skip, into) == 1) &&
           EVP_EncryptUpdate(ctx_, bytes, &len, bytes, amount) == 1;
  }

 private:
  EVP_CIPHER_CTX* ctx_;
  unsigned char key_[32];
};

struct CipherFile {
  sqlite3_file base;  // first: SQLite sees this struct as its file
  sqlite3_file* real = nullptr;
  Kind kind = Kind::Other;
  CipherFile* main = nullptr;      // journal and WAL: the database's file
  std::shared_ptr<const Key> key;  // none: bytes pass unchanged
  std::unique_ptr<PageCipher> cipher;
  std::unique_ptr<StreamCipher> stream;  // temporary files
  int pageSize = 0;                      // main file: from the head or the first page 1 written
  std::vector<unsigned char> buffer;
};

sqlite3_vfs* Base() { return sqlite3_vfs_find(nullptr); }

CipherFile* CipherOf(sqlite3_file* f) { return reinterpret_cast<CipherFile*>(f); }

int PageSizeOf(const CipherFile* f) { return f->kind == Kind::Main ? f->pageSize : f->main ? f->main->pageSize : 0; }

bool AllZero(const unsigned char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// ---- the database file

int MainRead(CipherFile* f, unsigned char* out, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = f->real;
  if (!f->key) return real->pMethods->xRead(real, out, amount, offset);
  const int size = f->pageSize;
  if (size == 0) return real->pMethods->xRead(real, out, amount, offset + kHeadSize);
  sqlite3_int64 first = offset / size;
  sqlite3_int64 last = (offset + amount - 1) / size;
  int span = static_cast<int>((last - first + 1) * size);
  bool whole = offset % size == 0 && amount == span;
  unsigned char* pages = out;
  if (!whole) {
    f->buffer.resize(span);
    pages = f->buffer.data();
  }
  int rc = real->pMethods->xRead(real, pages, span, first * size + kHeadSize);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  for (sqlite3_int64 p = 0; p <= last - first; ++p) {
    unsigned char* page = pages + p * size;
    // Past the end of the file SQLite expects zeros.
    if (rc == SQLITE_IOERR_SHORT_READ && AllZero(page, size)) continue;
    auto number = static_cast<std::uint32_t>(first + p + 1);
    if (!f->cipher->Open(number, page, size)) {
      // Page 1 that does not open reads as zeros, without a database header,
      // which SQLite reports as "not a database"; any other page was
      // tampered with.
      if (number != 1) return SQLITE_IOERR_DATA;
    }
  }
  if (!whole) std::memcpy(out, pages + (offset - first * size), amount);
  return rc;
}

int MainWrite(CipherFile* f, const unsigned char* in, int amount, sqlite3_int64 offset) {
  sqlite3_file* real = f->real;
  if (!f->key) return real->pMethods->xWrite(real, in, amount, offset);
  if (offset == 0) {
    if (amount < 100) return SQLITE_IOERR_WRITE;
    int size = (in[16] << 8) | in[17];
    if (size == 1) size = 65536;
    // A page without room for the nonce and tag cannot be kept.
    if (in[20] < kReserve || size != amount) return SQLITE_IOERR_WRITE;
    if (size != f->pageSize) {
      unsigned char field[4];
      PutLE32(field, static_cast<std::uint32_t>(size));
      int rc = real->pMethods->xWrite(real, field, sizeof field, kOffPageSize);
      if (rc != SQLITE_OK) return rc;
      f->pageSize = size;
    }
  }
  const int size = f->pageSize;
  if (size == 0 || offset % size != 0 || amount % size != 0) return SQLITE_IOERR_WRITE;
  f->buffer.resize(amount);
  for (int p = 0; p < amount / size; ++p) {
    auto number = static_cast<std::uint32_t>(offset / size + p + 1);
    if (!f->cipher->Seal(number, in + p * size, f->buffer.data() + p * size, size)) return SQLITE_IOERR_WRITE;
  }
  return real->pMethods->xWrite(real, f->buffer.data(), amount, offset + kHeadSize);
}

// ---- journal and WAL: only the page images they hold are enciphered

// Calls fn(offset within the request) for every page image that lies wholly
// inside [offset, offset + amount); false when one lies across its edge.
template <class Fn>
bool ForEachPageImage(const CipherFile* f, int amount, sqlite3_int64 offset, Fn fn) {
  const int size = PageSizeOf(f);
  if (size == 0) return true;
  if (f->kind == Kind::Journal) {
    // A journal record is page number, page, checksum (4 + size + 4 bytes)
    // after a header of a multiple of 8 bytes, so a page image begins at 4
    // modulo 8 and nothing else of that size does.
    if (amount == size && offset % 8 == 4) fn(0);
    return true;
  }
  const sqlite3_int64 frame = kWalFrameHeaderSize + size;
  const sqlite3_int64 firstData = kWalHeaderSize + kWalFrameHeaderSize;
  sqlite3_int64 k = offset <= firstData ? 0 : (offset - firstData) / frame;
  for (;; ++k) {
    sqlite3_int64 start = firstData + k * frame;
    if (start >= offset + amount) break;
    if (start + size <= offset) continue;
    if (start < offset || start + size > offset + amount) return false;
    fn(static_cast<int>(start - offset));
  }
  return true;
}

int SideRead(CipherFile* f, unsigned char* out, int amount, sqlite3_int64 offset) {
  int rc = f->real->pMethods->xRead(f->real, out, amount, offset);
  if (!f->key || (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)) return rc;
  const int size = PageSizeOf(f);
  bool whole = ForEachPageImage(f, amount, offset, [&](int at) {
    unsigned char* page = out + at;
    if (rc == SQLITE_IOERR_SHORT_READ && AllZero(page, size)) return;
    // A torn or foreign record reads as zeros, which its SQLite checksum
    // then refuses: recovery stops there instead of failing the open.
    f->cipher->Open(0, page, size);
  });
  return whole ? rc : SQLITE_IOERR_READ;
}

int SideWrite(CipherFile* f, const unsigned char* in, int amount, sqlite3_int64 offset) {
  if (!f->key) return f->real->pMethods->xWrite(f->real, in, amount, offset);
  const int size = PageSizeOf(f);
  const unsigned char* data = in;
  bool sealed = true;
  bool whole = ForEachPageImage(f, amount, offset, [&](int at) {
    if (data == in) {
      f->buffer.assign(in, in + amount);
      data = f->buffer.data();
    }
    sealed = sealed && f->cipher->Seal(0, in + at, f->buffer.data() + at, size);
  });
  if (!whole || !sealed) return SQLITE_IOERR_WRITE;
  return f->real->pMethods->xWrite(f->real, data, amount, offset);
}

// ---- temporary files

int TempRead(CipherFile* f, unsigned char* out, int amount, sqlite3_int64 offset) {
  int rc = f->real->pMethods->xRead(f->real, out, amount, offset);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  int present = amount;
  if (rc == SQLITE_IOERR_SHORT_READ) {
    // Bytes past the end read as zeros and must stay so.
    sqlite3_int64 size = 0;
    if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK) return SQLITE_IOERR_READ;
    present = size <= offset ? 0 : static_cast<int>(std::min<sqlite3_int64>(amount, size - offset));
  }
  if (present > 0 && !f->stream->Apply(out, present, offset)) return SQLITE_IOERR_READ;
  return rc;
}

int TempWrite(CipherFile* f, const unsigned char* in, int amount, sqlite3_int64 offset) {
  f->buffer.assign(in, in + amount);
  if (!f->stream->Apply(f->buffer.data(), amount, offset)) return SQLITE_IOERR_WRITE;
  return f->real->pMethods->xWrite(f->real, f->buffer.data(), amount, offset);
}

// ---- io methods

int xClose(sqlite3_file* file) {
  CipherFile* f = CipherOf(file);
  int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
  f->~CipherFile();
  return rc;
}

int xRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  CipherFile* f = CipherOf(file);
  auto* bytes = static_cast<unsigned char*>(out);
  if (f->kind == Kind::Main) return MainRead(f, bytes, amount, offset);
  if (f->kind == Kind::Temp) return TempRead(f, bytes, amount, offset);
  if (f->kind == Kind::Other) return f->real->pMethods->xRead(f->real, out, amount, offset);
  return SideRead(f, bytes, amount, offset);
}

int xWrite(sqlite3_file* file, const void* in, int amount, sqlite3_int64 offset) {
  CipherFile* f = CipherOf(file);
  auto* bytes = static_cast<const unsigned char*>(in);
  if (f->kind == Kind::Main) return MainWrite(f, bytes, amount, offset);
  if (f->kind == Kind::Temp) return TempWrite(f, bytes, amount, offset);
  if (f->kind == Kind::Other) return f->real->pMethods->xWrite(f->real, in, amount, offset);
  return SideWrite(f, bytes, amount, offset);
}

sqlite3_int64 HeadShift(const CipherFile* f) { return f->kind == Kind::Main && f->key ? kHeadSize : 0; }

int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
  CipherFile* f = CipherOf(file);
  return f->real->pMethods->xTruncate(f->real, size + HeadShift(f));
}

int xSync(sqlite3_file* file, int flags) { return CipherOf(file)->real->pMethods->xSync(CipherOf(file)->real, flags); }

int xFileSize(sqlite3_file* file, sqlite3_int64* size) {
  CipherFile* f = CipherOf(file);
  int rc = f->real->pMethods->xFileSize(f->real, size);
  if (rc == SQLITE_OK) *size = *size > HeadShift(f) ? *size - HeadShift(f) : 0;
  return rc;
}

int xLock(sqlite3_file* file, int level) { return CipherOf(file)->real->pMethods->xLock(CipherOf(file)->real, level); }
int xUnlock(sqlite3_file* file, int level) {
  return CipherOf(file)->real->pMethods->xUnlock(CipherOf(file)->real, level);
}
int xCheckReservedLock(sqlite3_file* file, int* out) {
  return CipherOf(file)->real->pMethods->xCheckReservedLock(CipherOf(file)->real, out);
}

int KeyMainFile(CipherFile* f, const std::string& password, std::string_view signature);

int xFileControl(sqlite3_file* file, int op, void* arg) {
  CipherFile* f = CipherOf(file);
  if (op == SQLITE_FCNTL_PRAGMA && f->kind == Kind::Main) {
    // "pragma key = '...'" keys the file as the pragma-keyed kind; every
    // other pragma goes on to SQLite.
    char** words = static_cast<char**>(arg);
    if (words[1] && sqlite3_stricmp(words[1], "key") == 0)
      return words[2] ? KeyMainFile(f, words[2], kPragmaKeyedSignature) : SQLITE_MISUSE;
  }
  if (op == SQLITE_FCNTL_SIZE_HINT && HeadShift(f)) {
    sqlite3_int64 hint = *static_cast<sqlite3_int64*>(arg) + HeadShift(f);
    return f->real->pMethods->xFileControl(f->real, op, &hint);
  }
  return f->real->pMethods->xFileControl(f->real, op, arg);
}

int xSectorSize(sqlite3_file* file) { return CipherOf(file)->real->pMethods->xSectorSize(CipherOf(file)->real); }
int xDeviceCharacteristics(sqlite3_file* file) {
  return CipherOf(file)->real->pMethods->xDeviceCharacteristics(CipherOf(file)->real);
}

// The shared-memory index holds no page contents: it passes through.
int xShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return CipherOf(file)->real->pMethods->xShmMap(CipherOf(file)->real, region, size, extend, out);
}
int xShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return CipherOf(file)->real->pMethods->xShmLock(CipherOf(file)->real, offset, n, flags);
}
void xShmBarrier(sqlite3_file* file) { CipherOf(file)->real->pMethods->xShmBarrier(CipherOf(file)->real); }
int xShmUnmap(sqlite3_file* file, int deleteFlag) {
  return CipherOf(file)->real->pMethods->xShmUnmap(CipherOf(file)->real, deleteFlag);
}

// Memory-mapped reads would bypass the cipher: SQLite falls back to xRead.
int xFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  CipherFile* f = CipherOf(file);
  if (f->kind != Kind::Other) {
    *out = nullptr;
    return SQLITE_OK;
  }
  return f->real->pMethods->xFetch(f->real, offset, amount, out);
}
int xUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* p) {
  CipherFile* f = CipherOf(file);
  if (f->kind != Kind::Other) return SQLITE_OK;
  return f->real->pMethods->xUnfetch(f->real, offset, p);
}

const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int AlignedSize(int n) { return (n + 7) & ~7; }

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* f = new (file) CipherFile();
  f->base.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + AlignedSize(sizeof(CipherFile)));
  f->real->pMethods = nullptr;
  if (flags & SQLITE_OPEN_MAIN_DB)
    f->kind = Kind::Main;
  else if (flags & SQLITE_OPEN_MAIN_JOURNAL)
    f->kind = Kind::Journal;
  else if (flags & SQLITE_OPEN_WAL)
    f->kind = Kind::Wal;
  else if (flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_TRANSIENT_DB))
    f->kind = Kind::Temp;
  if (f->kind == Kind::Journal || f->kind == Kind::Wal) {
    sqlite3_file* db = sqlite3_database_file_object(name);
    if (db && db->pMethods == &kMethods) {
      f->main = CipherOf(db);
      f->key = f->main->key;
    }
  }
  int rc = SQLITE_OK;
  try {
    if (f->key) f->cipher = std::make_unique<PageCipher>(*f->key);
    if (f->kind == Kind::Temp) f->stream = std::make_unique<StreamCipher>();
  } catch (const std::bad_alloc&) {
    rc = SQLITE_NOMEM;
  }
  if (rc == SQLITE_OK) rc = Base()->xOpen(Base(), name, f->real, flags, outFlags);
  if (rc != SQLITE_OK) {
    if (f->real->pMethods) f->real->pMethods->xClose(f->real);
    f->~CipherFile();
    file->pMethods = nullptr;
    return rc;
  }
  f->base.pMethods = &kMethods;
  return SQLITE_OK;
}

sqlite3_vfs MakeVFS() {
  sqlite3_vfs* base = Base();
  sqlite3_vfs v{};
  v.iVersion = 3;
  v.szOsFile = AlignedSize(sizeof(CipherFile)) + base->szOsFile;
  v.mxPathname = base->mxPathname;
  v.zName = "vq-cipher";
  v.xOpen = xOpen;
  v.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return Base()->xDelete(Base(), name, sync); };
  v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
    return Base()->xAccess(Base(), name, flags, out);
  };
  v.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
    return Base()->xFullPathname(Base(), name, n, out);
  };
  v.xDlOpen = [](sqlite3_vfs*, const char* name) { return Base()->xDlOpen(Base(), name); };
  v.xDlError = [](sqlite3_vfs*, int n, char* out) { Base()->xDlError(Base(), n, out); };
  v.xDlSym = [](sqlite3_vfs*, void* h, const char* sym) { return Base()->xDlSym(Base(), h, sym); };
  v.xDlClose = [](sqlite3_vfs*, void* h) { Base()->xDlClose(Base(), h); };
  v.xRandomness = [](sqlite3_vfs*, int n, char* out) { return Base()->xRandomness(Base(), n, out); };
  v.xSleep = [](sqlite3_vfs*, int us) { return Base()->xSleep(Base(), us); };
  v.xCurrentTime = [](sqlite3_vfs*, double* out) { return Base()->xCurrentTime(Base(), out); };
  v.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return Base()->xGetLastError(Base(), n, out); };
  v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return Base()->xCurrentTimeInt64(Base(), out); };
  return v;
}

// Derives the page key and the key check from the password and the head's
// salt and iterations.
bool DeriveKey(const std::string& password, const unsigned char* head, Key& key, unsigned char* check) {
  unsigned char material[64];
  int iterations = static_cast<int>(GetLE32(head + kOffIterations));
  bool ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), head + kOffSalt, kSaltSize,
                              iterations, EVP_sha256(), sizeof material, material) == 1;
  unsigned int len = 0;
  // The check covers the head's fields, so none of them can be altered; the
  // page size is left out because it is written after the head (a wrong one
  // makes every page fail to open anyway).
  unsigned char fields[kOffCheck];
  std::memcpy(fields, head, kOffCheck);
  PutLE32(fields + kOffPageSize, 0);
  ok = ok && HMAC(EVP_sha256(), material + 32, 32, fields, kOffCheck, check, &len) != nullptr && len == kCheckSize;
  std::memcpy(key.bytes, material, sizeof key.bytes);
  OPENSSL_cleanse(material, sizeof material);
  return ok;
}

}  // namespace

const char* CipherVFSName() {
  static sqlite3_vfs vfs = MakeVFS();
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_vfs_register(&vfs, 0); });
  return vfs.zName;
}

namespace {

// The head's signature field: the kind's signature, zero-padded.
void SignatureField(std::string_view signature, unsigned char (&field)[kOffVersion]) {
  std::memset(field, 0, sizeof field);
  std::memcpy(field, signature.data(), std::min(signature.size(), sizeof field - 1));
}

// Keys the database file of one connection: a new, empty file gets its head,
// an existing one must carry the signature and a key that matches its check.
int KeyMainFile(CipherFile* f, const std::string& password, std::string_view signature) {
  if (f->key) return SQLITE_MISUSE;  // keyed once, when opened
  unsigned char field[kOffVersion];
  SignatureField(signature, field);
  sqlite3_file* real = f->real;
  sqlite3_int64 size = 0;
  int rc = real->pMethods->xFileSize(real, &size);
  if (rc != SQLITE_OK) return rc;
  unsigned char head[kHeadSize] = {};
  unsigned char check[kCheckSize];
  auto key = std::make_shared<Key>();
  if (size == 0) {
    std::memcpy(head, field, sizeof field);
    PutLE32(head + kOffVersion, kFormatVersion);
    PutLE32(head + kOffReserve, kReserve);
    PutLE32(head + kOffIterations, kIterations);
    if (RAND_bytes(head + kOffSalt, kSaltSize) != 1 || !DeriveKey(password, head, *key, check)) return SQLITE_ERROR;
    std::memcpy(head + kOffCheck, check, kCheckSize);
    rc = real->pMethods->xWrite(real, head, kHeadSize, 0);
    if (rc != SQLITE_OK) return rc;
    f->pageSize = 0;
  } else {
    if (size < kHeadSize) return SQLITE_NOTADB;
    rc = real->pMethods->xRead(real, head, kHeadSize, 0);
    if (rc != SQLITE_OK) return rc;
    int iterations = static_cast<int>(GetLE32(head + kOffIterations));
    std::uint32_t pageSize = GetLE32(head + kOffPageSize);
    bool pageSizeOk = pageSize == 0 || (pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0);
    if (std::memcmp(head, field, sizeof field) != 0 || GetLE32(head + kOffVersion) != kFormatVersion ||
        GetLE32(head + kOffReserve) != kReserve || iterations < 1 || iterations > kMaxIterations || !pageSizeOk)
      return SQLITE_NOTADB;
    if (!DeriveKey(password, head, *key, check)) return SQLITE_ERROR;
    if (CRYPTO_memcmp(check, head + kOffCheck, kCheckSize) != 0) return SQLITE_NOTADB;
    f->pageSize = static_cast<int>(pageSize);
  }
  try {
    f->cipher = std::make_unique<PageCipher>(*key);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  f->key = std::move(key);
  return SQLITE_OK;
}

}  // namespace

int ApplyCipherKey(sqlite3* db, const std::string& password) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      file->pMethods != &kMethods)
    return SQLITE_NOTFOUND;
  int rc = KeyMainFile(CipherOf(file), password, kCipherSignature);
  if (rc == SQLITE_OK) ReserveCipherBytes(db);
  return rc;
}

void ReserveCipherBytes(sqlite3* db) {
  // A new database must leave room in every page for the nonce and the tag;
  // an existing one keeps the reserve its header records.
  int reserve = kReserve;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve);
}

}  // namespace vq
