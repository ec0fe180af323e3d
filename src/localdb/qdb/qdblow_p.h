// Private parts of the QDB engine shared by its source files.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "localdb/qdb/qdblow.h"

namespace vq {

struct TODatabase::File {
  int fd = -1;
  bool readOnly = false;  // opened without write access (read-only mode on a read-only file)
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

// Reports a step of a journalled write to QdbStepHook (a test's fault injection).
inline void ReportQdbStep(TQdbStep s) { QdbStepHook(s); }

// A lock wait that took longer than a second leaves a line on standard error.
inline void ReportLongQdbLockWait(const std::string& what, long long ms) {
  std::fprintf(stderr, "QDB: waited %lld ms for %s\n", ms, what.c_str());
}

}  // namespace vq
