// Private to the collection file cache and its tests: the control record,
// the module's state and the writer's steps one by one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "localdb/caches/filecache.h"

namespace vq {

inline constexpr std::uint32_t kControlSignature = 0x1544B295;
inline constexpr int kControlFileSize = 2100;
// How long an open of a control file another opener holds is tried again.
inline constexpr std::int64_t kControlOpenWaitMs = 2000;
inline constexpr std::uint32_t kControlStrucVer = 4;
inline constexpr std::int32_t kFromStartMs = 60000;
inline constexpr std::int32_t kFromLastMs = 3000;
// The signal kind that wakes the writer.
inline constexpr std::int32_t kWriterSignal = 3;

// The 2,100 bytes of a control file, little-endian.
struct TControlRecord {
  std::array<std::uint8_t, kControlFileSize> Bytes{};

  std::uint32_t Get32(int offset) const;
  void Put32(int offset, std::uint32_t value);
  std::uint32_t Signature() const { return Get32(0); }
  std::uint32_t StrucVer() const { return Get32(4); }
  void SetStrucVer(std::uint32_t v) { Put32(4, v); }
  bool IsValid() const { return Bytes[8] != 0; }
  void SetValid(bool v) { Bytes[8] = v ? 1 : 0; }
  std::uint8_t FormatVersion() const { return Bytes[9]; }
  std::uint32_t Version(int refNo) const { return Get32(12 + 4 * refNo); }
  void SetVersion(int refNo, std::uint32_t v) { Put32(12 + 4 * refNo, v); }
  std::uint32_t CRC(int refNo) const { return Get32(1076 + 4 * refNo); }
  void SetCRC(int refNo, std::uint32_t v) { Put32(1076 + 4 * refNo, v); }
  void Clear() { Bytes.fill(0); }
};

struct TFileCacheState {
  std::string Root;
  // Root opened once per login (while providers are open), so that each
  // collection's folder and data file are looked up from it; -1 when it
  // could not be opened or Root changed since: full paths then.
  int RootFd = -1;
  int ControlIndex = 0;
  int ControlFd = -1;
  TControlRecord Record;
  std::uint32_t LowestStrucVer = 0;
  int ActiveProviders = 0;
  std::uint32_t FirstChange = 0;
  std::uint32_t LastChange = 0;
  int WriterTask = -1;
  bool Writing = false;
  bool PerformOnce = false;
};

TFileCacheState& FileCacheState();
std::string ControlFileName(int index);
// Opens a control file into record; in check-only mode a missing or invalid
// file gives -1, otherwise a missing one is created.
int OpenControlFile(int index, TControlRecord& record, bool checkOnly);
// Chooses the current set as the first provider's open does.
void OpenFileCache();
void CloseControlFile();
void WriteControlInfo(bool flush);
// The writer's switch to the other set (only while the current one is valid).
void SwitchToOtherSet();
// Writes one collection's data into the current set and records it.
void WriteCollectionData(TFileCacheDataProvider& provider, const std::string& tableName, const std::string& data);
// The end of a complete run: the set becomes valid.
void CompleteWriterRun();
// Closes everything and forgets the state (tests, shutdown).
void ResetFileCache();

}  // namespace vq
