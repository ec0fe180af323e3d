#include "http/httptls_p.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace vq {

namespace {

template <class T, void (*Free)(T*)>
struct TFree {
  void operator()(T* p) const { Free(p); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TFree<X509, X509_free>>;

// An exclusive lock on a folder while it lives (none when the folder cannot be opened).
class TFolderLock {
 public:
  explicit TFolderLock(const char* folder) : fd_(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~TFolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  int fd_;
};

int PassPhraseCallback(char* buf, int size, int, void* userdata) {
  const auto* phrase = static_cast<const std::string*>(userdata);
  const int n = std::min(size, static_cast<int>(phrase->size()));
  std::copy_n(phrase->data(), n, buf);
  return n;
}

// True when the file holds a certificate and a key that passPhrase opens.
bool Readable(const std::string& file, const std::string& passPhrase) {
  FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return false;
  TCert cert(PEM_read_X509(f, nullptr, nullptr, nullptr));
  std::rewind(f);
  TKey key(PEM_read_PrivateKey(f, nullptr, PassPhraseCallback, const_cast<std::string*>(&passPhrase)));
  std::fclose(f);
  return cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
}

bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

bool Generate(const std::string& file, const std::string& passPhrase) {
  TKey key(EVP_EC_gen("P-256"));
  TCert cert(X509_new());
  if (!key || !cert) return false;
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return false;
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Manager Station"), -1, -1,
                             0);
  X509_set_issuer_name(cert.get(), name);
  if (!AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
      !AddExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1") ||
      !AddExtension(cert.get(), NID_subject_key_identifier, "hash"))
    return false;
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) return false;

  // Written aside with owner-only rights, then moved in place.
  const std::string temp = file + ".new";
  const mode_t old = umask(077);
  FILE* f = std::fopen(temp.c_str(), "w");
  umask(old);
  if (!f) return false;
  const bool ok = PEM_write_X509(f, cert.get()) == 1 &&
                  PEM_write_PKCS8PrivateKey(f, key.get(), EVP_aes_256_cbc(), passPhrase.data(),
                                            static_cast<int>(passPhrase.size()), nullptr, nullptr) == 1;
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  if (!ok || !closed) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, file, ec);
  return !ec;
}

}  // namespace

std::string InstallationKeyFile(const std::string& keysBaseFolder, const std::string& passPhrase) {
  if (keysBaseFolder.empty()) return {};
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(keysBaseFolder) / "httpKeys";
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  const fs::path local = folder / "mylocal.pem";
  if (fs::exists(local, ec)) return local.string();
  const std::string file = (folder / "default.pem").string();
  if (Readable(file, passPhrase)) return file;
  // Stations of one installation starting together make one key: the first
  // generates it under the folder's lock, the others then read it.
  TFolderLock lock(folder.c_str());
  if (Readable(file, passPhrase)) return file;
  if (Generate(file, passPhrase) && Readable(file, passPhrase)) return file;
  return {};
}

}  // namespace vq
