// The reference server program: reads its ini file, starts the station and
// the reference-manager server over the collections the ini names, keeps
// each collection in a net-stream file of its data folder, and stops on
// request, saving what was committed.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vq {

class TNetKernel;
class TReferentCollection;
class TServerEventJournal;

// Settings of the [RefServer] section and the [Collections] list
// (collection name = item class name).
struct TRefServAppSettings {
  std::string DataFolder = ".";
  std::string LogFile;
  std::string MainDataDict, AltDataDict;
  std::vector<std::pair<std::string, std::string>> Collections;
};

class TRefServApp {
 public:
  // Reads the ini file (EIniFileException and friends when unusable).
  explicit TRefServApp(const std::string& iniFile);
  ~TRefServApp();
  // Starts the station and the server and loads the collections; raises on failure.
  void Start();
  // The port the station listens on.
  int Port() const;
  // Writes every served collection to its file (a temporary file renamed
  // over the old one); with changedOnly only those whose version moved
  // since they were loaded or last written.
  void SaveAll(bool changedOnly = false);
  // Saves, then stops the server and the station.
  void Stop();

 private:
  void LoadCollection(const std::string& name, const std::string& className);
  std::string FileOf(const std::string& name) const;

  std::string iniFile_;
  TRefServAppSettings settings_;
  std::unique_ptr<TNetKernel> kernel_;
  std::unique_ptr<TServerEventJournal> journal_;
  std::vector<TReferentCollection*> collections_;
  std::vector<uint32_t> savedVersions_;
  bool started_ = false;
};

}  // namespace vq
