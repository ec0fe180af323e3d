// The error manager: points the error kernel's logs at their files (the main
// log through a queued write file, the fatal log beside it) and publishes
// every reported error as system notifications and to the test hook.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

class TvqErrorManager {
 public:
  // The fatal log (level 3) goes to fileName with ".fatal" before its
  // extension; levels 0 and 1 go through a TQueuedWriteFile (1 MiB ring,
  // data dropped after a disk error) that rotates at maxSize into
  // archiveCount archives. An empty name switches the logs off. Installs the
  // report hook. level 0 writes every line to the main log, level 1 the
  // errors only (codes from 100); each line is written once.
  static void Start(const std::string& fileName, int32_t maxSize, int32_t archiveCount, int level = 0);
  // Switches the fatal log off, removes the hook and closes the main log
  // after writing what is queued.
  static void Stop();
  // The fatal log's name for fileName: x.log gives x.fatal.log, x gives x.fatal.
  static std::string FatalLogName(const std::string& fileName);
};

}  // namespace vq
