// Secrets kept in a local database (cash-parameter passwords) are stored
// sealed with the local database key (GetLocalDBKey): AES-256-GCM under a
// key derived from it, a fresh nonce per value, written as a marked text.
// A value read back opens when it carries the mark; a plain value, as older
// files hold it, reads as it is. The SQL save seals the texts a scope names.
// Safe for concurrent use; scopes belong to the thread that opens them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vq {

// Whether text carries the mark of a sealed value.
bool IsSealedText(std::string_view text);
// The stored form of plain; an empty text stays empty.
std::string SealText(std::string_view plain);
// The plain text of a stored value: a plain one as it is; a sealed one
// opened, or as it is when it does not open (another key, damaged): it is
// then kept unchanged rather than lost.
std::string OpenSealedText(std::string_view stored);

// While one lives, the SQL save of this thread stores each text equal to one
// of secrets sealed (empty ones ignored). Scopes nest.
class TSealedTextScope {
 public:
  explicit TSealedTextScope(std::vector<std::string> secrets);
  ~TSealedTextScope();
  TSealedTextScope(const TSealedTextScope&) = delete;
  TSealedTextScope& operator=(const TSealedTextScope&) = delete;

 private:
  std::size_t count_;
};
// Whether a scope of this thread names any secret (cheap).
bool SealingTexts();
// text as the SQL save stores it: sealed when a scope of this thread names it.
std::string StoredText(std::string text);

}  // namespace vq
