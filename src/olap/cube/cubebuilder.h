// The exchange with the cube builder program, which builds an OLAP report's
// tree on this station when the program runs with "clientBuildsTree". The
// host makes a 582-byte shared block (a memfd) whose fields keep their fixed
// offsets, three enciphered exchange files, two eventfd events and two
// robust process-shared mutexes (in a second shared page), and starts one
// builder process per builder object, which lives between requests. The
// builder inherits the descriptors under fixed numbers and attaches to the
// block from the one its command line names. A builder object serves one
// caller at a time; AcquireBuilder and ReleaseBuilder are safe for
// concurrent use.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vq {

inline constexpr uint32_t kCubeBuilderTag = 6616655;
// A builder must report a version above this one (7.4.16.0).
inline constexpr int32_t kCubeBuilderMinVersion = 7041600;
inline constexpr int kMaxCubeBuilders = 63;
inline constexpr size_t kCubeBuilderBlockSize = 582;
inline constexpr uint8_t kCubeBuilderStop = 1;
inline constexpr uint8_t kCubeBuilderBuildTree = 3;

// Offsets of the shared block's fields (little-endian, packed).
namespace cubeblock {
inline constexpr size_t Tag = 0;               // 4: kCubeBuilderTag
inline constexpr size_t DataHandle = 4;        // 4: descriptor of the request data file D
inline constexpr size_t StructHandle = 8;      // 4: descriptor of the structure file S
inline constexpr size_t OutHandle = 12;        // 4: descriptor of the output file O
inline constexpr size_t DataSize = 16;         // 8
inline constexpr size_t StructSize = 24;       // 8
inline constexpr size_t OutSize = 32;          // 8: written by the builder
inline constexpr size_t RequestEvent = 40;     // 4: eventfd, set for each request
inline constexpr size_t DoneEvent = 44;        // 4: eventfd, set by the builder
inline constexpr size_t RequestMutex = 48;     // 4: descriptor of the mutex page (request mutex at 0)
inline constexpr size_t HostPid = 52;          // 4
inline constexpr size_t Created = 56;          // 8: date-time; the exchange files' key
inline constexpr size_t RequestText = 64;      // 101: length byte and up to 100 characters
inline constexpr size_t BuilderVersion = 165;  // 4: written by the builder
inline constexpr size_t AliveMutex = 173;      // 4: descriptor of the mutex page (alive mutex at 64)
inline constexpr size_t ErrorFlag = 320;       // 4: 0 = success
inline constexpr size_t ErrorText = 324;       // 256: length byte and up to 255 characters
inline constexpr size_t Command = 580;         // 1
}  // namespace cubeblock

// The descriptor numbers the builder process gets.
namespace cubebuilderfd {
inline constexpr int Block = 3, Data = 4, Struct = 5, Out = 6, RequestEvent = 7, DoneEvent = 8, Mutexes = 9;
}

struct TCubeBuilderSettings {
  // The builder program; empty: "vq7-cubebuild" in the program's own folder.
  std::string Program;
  // Where the exchange files and each builder's TMP folder "bc<n>" go;
  // empty: the system's temporary folder, read once and kept.
  std::string TempFolder;
  // The longest wait for the builder (taking the request mutex, a result,
  // its end): the bound that stands for the waits without a time-out.
  int32_t WaitLimitMs = 200000;
};
// The settings the program's start-up fills (the wait limit from LongTimeout).
TCubeBuilderSettings& CubeBuilderSettings();

class tCubeBuilderInt {
 public:
  // Connects lazily, on the first request.
  tCubeBuilderInt();
  // Stops the builder process (command 1; waited for when no request runs)
  // and frees the block, files, events and the builder number.
  ~tCubeBuilderInt();
  tCubeBuilderInt(const tCubeBuilderInt&) = delete;
  tCubeBuilderInt& operator=(const tCubeBuilderInt&) = delete;

  // One request: the filter items, filtered values and data file name to D,
  // the structure to S, command 3, then the whole of O. Raises
  // EAssertionFailed for a missing file name, an empty structure or a
  // builder of version 7041600 or lower; Exception with the builder's
  // message when it sets the error flag; tInterfacedException "Cube builder
  // stopped (%d)" when the builder ends first (1) or gives no result within
  // the wait limit (258, the builder is then ended); EOSError when the
  // block, a file or the process cannot be made; Exception "Too many
  // builders started" with no free number.
  void cubeBuildTree(const std::string& cubeName, const std::string& dataFile, const std::string& cubeStruct,
                     const std::string& filterItems, const std::string& filteredValues, std::string& tree);

  // 1 to 63 once connected, 0 before.
  int BuilderNumber() const;
  // The running builder process, 0 when none is known.
  pid_t BuilderProcess() const;

 private:
  friend tCubeBuilderInt* AcquireBuilder();
  friend void ReleaseBuilder(tCubeBuilderInt* builder);
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  bool inUse_ = false;
};

// The shared builder marked in use, or a new one when it is in use already.
tCubeBuilderInt* AcquireBuilder();
// Clears the mark; a builder that is not the shared one is freed.
void ReleaseBuilder(tCubeBuilderInt* builder);
// Frees the shared builder (at program end).
void FreeSharedCubeBuilder();

// The tree of a cube on this station: the cube (collection 124) must exist;
// its data file for the report server is fetched (GetCubeFile); a missing or
// empty file gives an empty tree and starts no builder.
void BuildCubeTree(int32_t server, int32_t cube, const std::string& cubeStruct, const std::string& filterItems,
                   const std::string& filteredValues, std::string& tree);
// The same from a cube file this station holds already: a missing or empty
// file gives an empty tree and starts no builder. After the builder ran, the
// cube statuses collection (153) is read again from its server (or its local
// source), whether the request succeeded or not.
void BuildCubeTreeFromFile(const std::string& cubeName, const std::string& file, const std::string& cubeStruct,
                           const std::string& filterItems, const std::string& filteredValues, std::string& tree);

// --- the builder's side

struct TCubeBuildRequest {
  std::string CubeName;
  std::string FilterItems;
  std::string FilteredValues;
  std::string DataFile;
  std::string CubeStruct;
};

// The block descriptor a command line argument "$<hex>" names; -1 when the
// argument is not one.
int ParseCubeBuilderArgument(const std::string& argument);

// Attaches to the host's block and serves its requests: holds the alive
// mutex, reports version, and for each request answers build's tree text,
// or sets the error flag with the message build raised. Serve returns on
// the command stop, or when the host process has ended.
class TCubeBuilderAttach {
 public:
  // Raises Exception "bad host version" for a block of another tag and
  // EOSError when the block cannot be mapped.
  TCubeBuilderAttach(int blockFd, int32_t version);
  ~TCubeBuilderAttach();
  TCubeBuilderAttach(const TCubeBuilderAttach&) = delete;
  TCubeBuilderAttach& operator=(const TCubeBuilderAttach&) = delete;

  using TBuild = std::function<std::string(const TCubeBuildRequest&)>;
  void Serve(const TBuild& build);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace vq
