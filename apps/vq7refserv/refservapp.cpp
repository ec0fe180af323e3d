#include "refservapp.h"

#include "refservfuncs.h"
#include "refservlogin.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "core/rpc.h"
#include "domain/nameditems.h"
#include "kernel/errorkernel.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "refs/coldatacache.h"
#include "refs/eventjournal.h"
#include "refs/netsync.h"
#include "refs/netwriter.h"
#include "refs/refregistry.h"
#include "refs/refserver.h"
#include "rtl/inifiles.h"
#include "rtl/object.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

tErrorDescr eTraceLoaded{33, 0, 0, 0, 1, 0, "Collection %s: %d items at version %d from %s"};

constexpr int64_t kLogSize = 16 << 20;

// A collection name used as a file name: letters, digits and a few marks only.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  return true;
}

}  // namespace

TRefServApp::TRefServApp(const std::string& iniFile) : iniFile_(iniFile) {
  TMemIniFile ini(iniFile);
  settings_.DataFolder = ini.ReadString("RefServer", "DataFolder", settings_.DataFolder);
  settings_.LogFile = ini.ReadString("RefServer", "LogFile", settings_.LogFile);
  settings_.MainDataDict = ini.ReadString("RefServer", "MainDataDict", "");
  settings_.AltDataDict = ini.ReadString("RefServer", "AltDataDict", "");
  TStringList names;
  ini.ReadSection("Collections", names);
  for (int i = 0; i < names.Count(); ++i) {
    const std::string name = UpperCase(names.Get(i));
    if (!IsPlainName(name)) throw EConvertError("Collection name \"" + name + "\" is not a plain name");
    settings_.Collections.emplace_back(name, ini.ReadString("Collections", names.Get(i), ""));
  }
  TNetSettings net = ReadNetSettings(ini);
  if (net.StationName.empty()) throw EConvertError("[Network] StationName is missing in " + iniFile);
  kernel_ = std::make_unique<TNetKernel>(std::move(net));
}

TRefServApp::~TRefServApp() {
  if (started_) Stop();
}

std::string TRefServApp::FileOf(const std::string& name) const {
  return (std::filesystem::path(settings_.DataFolder) / (name + ".vqn")).string();
}

void TRefServApp::LoadCollection(const std::string& name, const std::string& className) {
  TClass itemClass = FindClass(className);
  if (!itemClass || !itemClass->InheritsFrom(TReferentItem::StaticClass()))
    throw EConvertError("Collection " + name + ": " + className + " is not a reference item class");
  auto* collection = new TReferentCollection(itemClass, 16, 16);
  collection->SetName(name);
  // The server side of the collection: its events go to the subscribed clients.
  collection->SetSynchronizer(std::make_unique<TJournaledNetSynchronizer>(collection));
  const std::string file = FileOf(name);
  uint32_t version = 0;
  if (std::filesystem::exists(file)) {
    // The file: the data version (4 bytes, little-endian), then the
    // collection in net object form.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 4) throw EReadError("Data file " + file + " is too short");
    for (int i = 0; i < 4; ++i) version |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    TBytesStream stream(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
    collection->LoadFromStream(stream, false);
    if (collection->GetNameText() != name)
      throw EReadError("Data file " + file + " holds collection \"" + collection->GetNameText() + "\"");
  }
  collection->SetVersion(version);
  collection->MarkLoaded();
  journal_->Start(name, version);
  collections_.push_back(collection);
  savedVersions_.push_back(version);
  ProcessErrorDescr(eTraceLoaded, {TVarRec(name), TVarRec(collection->GetCount()), TVarRec(static_cast<int32_t>(version)),
                                   TVarRec(file)});
}

void TRefServApp::Start() {
  // The item classes the ini may name.
  RegisterClasses({TNamedItem::StaticClass()});
  if (!settings_.LogFile.empty()) {
    ErrorKernel().SetLogFileInfo(0, settings_.LogFile, kLogSize);
    ErrorKernel().SetLogFileInfo(TErrorKernel::kFatalLog, settings_.LogFile + ".fatal", kLogSize);
  }
  std::filesystem::create_directories(settings_.DataFolder);
  SetNetKernel(kernel_.get());
  kernel_->Start();
  SetCollectionDatasCacheClass([] { return std::make_unique<TNetStreamDatasCache>(); });
  if (!StartReferenceServer(true, kernel_->StationName(), false))
    throw Exception("The reference server did not start as " + kernel_->StationName());
  started_ = true;
  RegisterLoginFunctions(settings_.DataFolder);
  journal_ = std::make_unique<TServerEventJournal>();
  SetActiveEventJournal(journal_.get());
  TRefServFuncSettings funcs;
  funcs.MainDataDict = settings_.MainDataDict;
  funcs.AltDataDict = settings_.AltDataDict;
  RegisterCatalogueFunctions(funcs, journal_.get());
  for (const auto& [name, className] : settings_.Collections) LoadCollection(name, className);
  AllReferencesLoaded = true;
}

int TRefServApp::Port() const { return kernel_->Port(); }

void TRefServApp::SaveAll(bool changedOnly) {
  for (std::size_t n = 0; n < collections_.size(); ++n) {
    TReferentCollection* c = collections_[n];
    uint32_t version = c->GetVersionValue();
    if (changedOnly && version == savedVersions_[n]) continue;
    TBytesStream stream;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = static_cast<uint8_t>(version >> (8 * i));
      stream.WriteBuffer(&b, 1);
    }
    WriteObjectToNetStream(c, nullptr, stream, "*");
    const std::string file = FileOf(c->GetNameText());
    const std::string temp = file + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(stream.Bytes().data()), static_cast<std::streamsize>(stream.Size()));
      out.flush();
      if (!out) throw EWriteError("Cannot write " + temp);
    }
    std::filesystem::rename(temp, file);
    savedVersions_[n] = version;
  }
}

void TRefServApp::Stop() {
  if (!started_) return;
  started_ = false;
  ClearLoginSessions();
  SaveAll();
  collections_.clear();
  savedVersions_.clear();
  StopReferenceServer();
  SetActiveEventJournal(nullptr);
  journal_.reset();
  {
    TBatonRelease release;
    kernel_->Stop();
  }
  SetNetKernel(nullptr);
  FreeCollectionDatasCache();
}

}  // namespace vq
