#include "refload/dbsync/dbsyncconf.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/system/errors.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/dbsyncnames.h"
#include "rtl/inifiles.h"

namespace vq {

namespace {

tErrorDescr eOutputNotUnique{
    .Code = 727,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "DBSync: output folder for \"%s\" is not unique. If you sure you can delete file \"%s\""};
tErrorDescr eInputIsOutput{.Code = 728,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format = "DBSync: input folder \"%s\" is in use as DBSync.output by \"%s\""};
tErrorDescr eRemoveProcessedOff{
    .Code = 729, .NoLastError = 1, .Format = "DBSync: file \"%s\" exists. Setting RemoveProcessed to false"};
tErrorDescr eCannotCreateOwner{.Code = 734, .Raise = 1, .NoLastError = 1, .Format = "Can not create file \"%s\". %s"};
tErrorDescr eBadClientName{.Code = 735,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format = "Bad server network name \"%s\". It contain forbidden characters (\"%s\")"};

constexpr const char* kSection = "DBSync";
// The built-in login of the source and of the publishing side: peers expect
// it as the default. Kept here only; never logged or shown.
constexpr const char* kDefaultLoginInfo = ":7B3E5A1C9F0D2B8E6C4A7F1D3B9E5C0A";
constexpr char kForbiddenNameChars[] = {'/', '\\', '?', '*', ':', '|', '"', '<', '>', ' '};

// Absolute, normalised, with "/" and a trailing delimiter.
std::string ExpandFolder(const std::string& path) {
  std::string unix = DBSyncPathWithDelimiter(path);
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(unix)).lexically_normal();
  return DBSyncPathWithDelimiter(p.string());
}

bool IsOwnerFileName(const std::string& name) {
  return name.size() > 9 && name.compare(0, 6, "owner_") == 0 && name.compare(name.size() - 3, 3, ".id") == 0;
}

// The first owner file in folder, or "" when there is none (or no folder).
std::string FindOwnerFile(const std::string& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (IsOwnerFileName(name)) return name;
  }
  return {};
}

class TDBSyncConf final : public IDBSyncConf,
                          public IDBSyncInputConf,
                          public IDBSyncOutputConf,
                          public IDBSyncBackupConf,
                          public IDBSyncServerConf,
                          public IDBSyncDownloadConf {
 public:
  // IDBSyncConf
  const IDBSyncInputConf* GetInputConf() const override { return hasInput_ ? this : nullptr; }
  const IDBSyncOutputConf* GetOutputConf() const override { return hasOutput_ ? this : nullptr; }
  IDBSyncDownloadConf* GetDownloadConf() override { return hasInput_ && !sourceURL_.empty() ? this : nullptr; }
  const IDBSyncBackupConf* GetBackupConf() const override { return this; }
  const IDBSyncServerConf* GetServerConf() const override { return this; }
  bool GetJournalInDB() const override { return journalInDB_; }

  // IDBSyncInputConf
  std::string GetInputPath() const override { return inputPath_; }
  bool GetRemoveProcessed() const override { return removeProcessed_; }
  TDBSyncStopAction GetStopSyncAction() const override { return stopAction_; }
  std::int32_t GetNoJournalMinutesStopSync() const override { return noJournalMinutes_; }
  std::int64_t GetMaxJournalUnpackSize() const override { return maxJournalUnpackSize_; }

  // IDBSyncOutputConf and IDBSyncServerConf
  std::string GetOutputPath() const override { return outputPath_; }
  std::int32_t GetBackupCountLimit() const override { return backupCountLimit_; }
  std::int32_t GetBackupMaxTotalSizeMultiplier() const override { return backupMaxTotalSizeMultiplier_; }
  std::int32_t GetMinSaveJournalHours() const override { return minSaveJournalHours_; }
  std::string GetServerLoginInfo() const override { return serverLoginInfo_; }
  bool GetNginxDebug() const override { return nginxDebug_; }
  std::string GetNginxPrefix() const override { return nginxPrefix_; }

  // IDBSyncBackupConf
  std::int32_t GetBackupOnVersionsDelta() const override { return backupOnVersionsDelta_; }
  std::int32_t GetBackupOnJournalSizeMultiplier() const override { return backupOnJournalSizeMultiplier_; }
  std::string GetClientName() const override { return clientName_; }

  // IDBSyncDownloadConf
  std::string GetResolvedURL() const override {
    std::lock_guard lock(mutex_);
    return resolvedURL_;
  }
  std::string GetReqSourceURL() const override { return sourceURL_; }
  std::string GetLoginInfo() const override { return ComposeDBSyncLogin(clientName_, sourceLoginInfo_); }
  void SetServerInterval(std::int32_t seconds) override { serverInterval_.store(seconds); }
  std::int32_t GetReqInterval() const override { return intervalKeyAbsent_ ? serverInterval_.load() : iniInterval_; }
  std::int32_t GetReqStartLoadBackupMultiplier() const override { return startLoadBackupMultiplier_; }
  bool GetReqToDownloadBackups() const override { return downloadBackups_; }
  std::string GetServerName() const override { return serverName_; }
  void SetResolvedURL(const IDBSyncExtConf& ext) override {
    std::vector<std::weak_ptr<IDBSyncConfigUpdateProcessor>> processors;
    {
      std::lock_guard lock(mutex_);
      resolvedURL_ = ext.GetURL();
      processors = processors_;
    }
    // Outside the lock: a processor reads the configuration back.
    for (auto& weak : processors)
      if (auto processor = weak.lock()) processor->ConfigUpdated();
  }
  void AddUpdateProcessor(std::weak_ptr<IDBSyncConfigUpdateProcessor> processor) override {
    std::lock_guard lock(mutex_);
    processors_.push_back(std::move(processor));
  }
  void ClearUpdateProcessors() override {
    std::lock_guard lock(mutex_);
    processors_.clear();
  }

  void ReadInput(const std::string& basePath, const TCustomIniFile& ini);
  void ReadOutput(const std::string& basePath, const TCustomIniFile& ini);
  void CheckOutputFolderOwner();
  void CheckInputFolderOwner();

  bool hasInput_ = false;
  bool hasOutput_ = false;
  std::string inputPath_;
  bool removeProcessed_ = false;
  std::string outputPath_;
  std::int32_t backupCountLimit_ = 0;
  std::int32_t backupMaxTotalSizeMultiplier_ = 0;
  std::int32_t minSaveJournalHours_ = 0;
  std::string sourceURL_;
  std::string resolvedURL_;
  std::string clientName_;
  std::string serverName_;
  std::string sourceLoginInfo_;
  std::atomic<std::int32_t> serverInterval_{0};
  bool intervalKeyAbsent_ = false;
  std::int32_t iniInterval_ = 0;
  std::int32_t startLoadBackupMultiplier_ = 0;
  bool downloadBackups_ = false;
  TDBSyncStopAction stopAction_ = TDBSyncStopAction::Nothing;
  std::int32_t noJournalMinutes_ = 0;
  std::int64_t maxJournalUnpackSize_ = kDefaultMaxJournalUnpackSize;
  std::int32_t backupOnVersionsDelta_ = 0;
  std::int32_t backupOnJournalSizeMultiplier_ = 0;
  std::string serverLoginInfo_;
  bool nginxDebug_ = false;
  std::string nginxPrefix_;
  bool journalInDB_ = false;

 private:
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<IDBSyncConfigUpdateProcessor>> processors_;
};

TDBSyncStopAction ParseStopAction(const std::string& text) {
  static constexpr const char* kNames[] = {"Nothing", "RestartApp", "ReloadReferences"};
  for (int i = 0; i < 3; ++i)
    if (SameText(text, kNames[i])) return static_cast<TDBSyncStopAction>(i);
  return TDBSyncStopAction::Nothing;
}

void TDBSyncConf::ReadInput(const std::string& basePath, const TCustomIniFile& ini) {
  hasInput_ = true;
  const std::string defaultInput = DBSyncPathWithDelimiter(basePath) + "DBSync/incoming/";
  sourceURL_ = ini.ReadString(kSection, "ReqSourceURL", kAutoUplink);
  inputPath_ = ini.ReadString(kSection, "InputPath", defaultInput);
  sourceLoginInfo_ = ini.ReadString(kSection, "ReqSourceLoginInfo", kDefaultLoginInfo);
  intervalKeyAbsent_ = !ini.ValueExists(kSection, "ReqInterval");
  serverInterval_.store(2);
  iniInterval_ = ini.ReadInteger(kSection, "ReqInterval", 2);
  startLoadBackupMultiplier_ = ini.ReadInteger(kSection, "ReqStartLoadBackupMultiplier", 100);
  downloadBackups_ = ini.ReadInteger(kSection, "ReqToDownloadBackups", 0) == 1;
  if (!inputPath_.empty()) {
    inputPath_ = ExpandFolder(inputPath_);
    removeProcessed_ = ini.ReadBool(kSection, "RemoveProcessed", inputPath_ == ExpandFolder(defaultInput));
  }
  resolvedURL_ = sourceURL_;
  stopAction_ = ParseStopAction(ini.ReadString(kSection, "StopSyncAction", "Nothing"));
  noJournalMinutes_ = ini.ReadInteger(kSection, "NoJournalMinutesStopSync", 60);
  // In MiB; a journal that would unpack to more is refused before it is unpacked.
  maxJournalUnpackSize_ =
      std::int64_t{std::max(1, ini.ReadInteger(kSection, "MaxJournalUnpackMB",
                                               static_cast<std::int32_t>(kDefaultMaxJournalUnpackSize >> 20)))}
      << 20;
}

void TDBSyncConf::ReadOutput(const std::string& basePath, const TCustomIniFile& ini) {
  hasOutput_ = true;
  const std::string base = DBSyncPathWithDelimiter(basePath);
  outputPath_ = ini.ReadString(kSection, "OutputPath", base + "DBSync/outgoing/");
  if (!outputPath_.empty()) outputPath_ = ExpandFolder(outputPath_);
  backupCountLimit_ = ini.ReadInteger(kSection, "BackupCountLimit", 2);
  backupMaxTotalSizeMultiplier_ = ini.ReadInteger(kSection, "BackupMaxTotalSizeMultiplier", 300);
  minSaveJournalHours_ = ini.ReadInteger(kSection, "MinSaveJournalHours", 8);
  backupOnVersionsDelta_ = ini.ReadInteger(kSection, "BackupOnVersionsDelta", 1000);
  backupOnJournalSizeMultiplier_ = ini.ReadInteger(kSection, "BackupOnJournalSizeMultiplier", 30);
  serverLoginInfo_ = ini.ReadString(kSection, "ServerLoginInfo", kDefaultLoginInfo);
  nginxDebug_ = ini.ReadInteger(kSection, "NginxDebug", 0) == 1;
  nginxPrefix_ = ini.ReadString(kSection, "NginxPrefix", base + "nginx_vq");
}

void TDBSyncConf::CheckOutputFolderOwner() {
  if (!hasOutput_ || outputPath_.empty() || clientName_.empty()) return;
  for (char c : kForbiddenNameChars) {
    if (clientName_.find(c) == std::string::npos) continue;
    std::string list;
    for (char f : kForbiddenNameChars) {
      if (!list.empty()) list += ',';
      list += f;
    }
    ProcessErrorDescr(eBadClientName, {clientName_, list});
  }
  const std::string own = "owner_" + clientName_ + ".id";
  const std::string found = FindOwnerFile(outputPath_);
  if (!found.empty()) {
    std::error_code ec;
    if (!std::filesystem::exists(outputPath_ + own, ec)) ProcessErrorDescr(eOutputNotUnique, {clientName_, found});
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(outputPath_, ec);
  const std::string path = outputPath_ + own;
  std::ofstream file(path, std::ios::binary | std::ios::app);
  if (!file) ProcessErrorDescr(eCannotCreateOwner, {path, std::string(std::strerror(errno))});
}

void TDBSyncConf::CheckInputFolderOwner() {
  if (GetDownloadConf() == nullptr || inputPath_.empty()) return;
  const std::string found = FindOwnerFile(inputPath_);
  if (found.empty()) return;
  if (sourceURL_ != kAutoUplink) ProcessErrorDescr(eInputIsOutput, {inputPath_, found});
  {
    std::lock_guard lock(mutex_);
    resolvedURL_.clear();
  }
  if (removeProcessed_) {
    ProcessErrorDescr(eRemoveProcessedOff, {inputPath_ + "owner_*.id"});
    removeProcessed_ = false;
  }
}

}  // namespace

std::string ComposeDBSyncLogin(const std::string& clientName, const std::string& loginInfo) {
  std::size_t colon = loginInfo.find(':');
  if (colon == std::string::npos) return clientName + ":" + loginInfo;
  if (colon == 0) return clientName + loginInfo;
  return loginInfo;
}

IDBSyncConfPtr ReadDBSyncConf(const std::string& basePath, const TCustomIniFile& ini, std::uint8_t sides,
                              const std::string& clientName, const std::string& serverName) {
  auto conf = std::make_shared<TDBSyncConf>();
  conf->clientName_ = clientName;
  conf->serverName_ = serverName;
  if (sides & dbsInput) conf->ReadInput(basePath, ini);
  if (sides & dbsOutput) conf->ReadOutput(basePath, ini);
  conf->journalInDB_ = ini.ReadBool(kSection, "JournalInDB", false);
  if (!ini.ReadBool(kSection, "UseDBSync", true)) return nullptr;
  conf->CheckOutputFolderOwner();
  conf->CheckInputFolderOwner();
  return conf;
}

IDBSyncConfPtr NewDBSyncConf(const std::string& inputPath, bool removeProcessed, const std::string& outputPath,
                             std::int32_t backupCountLimit, std::int32_t backupMaxTotalSizeMultiplier,
                             const std::string& sourceURL, std::int32_t interval,
                             std::int32_t startLoadBackupMultiplier, bool downloadBackups,
                             std::int32_t backupOnVersionsDelta, std::int32_t backupOnJournalSizeMultiplier,
                             const std::string& sourceLoginInfo, bool nginxDebug) {
  auto conf = std::make_shared<TDBSyncConf>();
  conf->hasInput_ = true;
  conf->hasOutput_ = true;
  conf->inputPath_ = inputPath.empty() ? std::string() : ExpandFolder(inputPath);
  conf->removeProcessed_ = removeProcessed;
  conf->outputPath_ = outputPath.empty() ? std::string() : ExpandFolder(outputPath);
  conf->backupCountLimit_ = backupCountLimit;
  conf->backupMaxTotalSizeMultiplier_ = backupMaxTotalSizeMultiplier;
  conf->sourceURL_ = sourceURL;
  conf->resolvedURL_ = sourceURL;
  conf->iniInterval_ = interval;
  conf->intervalKeyAbsent_ = false;
  conf->startLoadBackupMultiplier_ = startLoadBackupMultiplier;
  conf->downloadBackups_ = downloadBackups;
  conf->backupOnVersionsDelta_ = backupOnVersionsDelta;
  conf->backupOnJournalSizeMultiplier_ = backupOnJournalSizeMultiplier;
  conf->sourceLoginInfo_ = sourceLoginInfo;
  conf->nginxDebug_ = nginxDebug;
  conf->CheckOutputFolderOwner();
  conf->CheckInputFolderOwner();
  return conf;
}

}  // namespace vq
