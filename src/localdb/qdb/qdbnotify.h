// Services around the local databases: the engine's notification hooks, the
// key of local database files and the login's password check value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vq {

class TODatabase;

// Hooks the QDB engine calls; each does nothing by default. Reset() restores
// the defaults.
struct TQDBNotify {
  static inline std::function<void(TODatabase&)> DatabaseOpened;
  static inline std::function<void(TODatabase&)> DatabaseClosed;
  static inline std::function<void(TODatabase&, int table)> BeforeDelete;
  static inline std::function<void(TODatabase&, int table)> AfterPost;
  static void Reset();
};

// The password of local database files: the configured key, or the
// built-in one when none is configured. Never logged.
std::string GetLocalDBKey();
// Configures the key (program start-up); an empty text restores the built-in one.
void SetLocalDBKey(const std::string& key);

// The 32-bit rotate-XOR check value of bytes that the login sends for
// code-named users; used for nothing else.
std::int32_t QdbCheckValue(const void* data, std::size_t length);

}  // namespace vq
