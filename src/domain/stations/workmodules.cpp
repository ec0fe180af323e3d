#include "domain/stations/workmodules.h"

#include <algorithm>
#include <cstring>

#include "core/system/eventmanager.h"
#include "core/system/rpc.h"
#include "domain/stations/devices.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kStationsCollection = 71;

// The two event subscriptions of the process; its address is the owner key.
struct TEventHooker {
  bool ModuleEvents = false;
  bool ServerState = false;
};

TEventHooker& Hooker() {
  static TEventHooker hooker;
  return hooker;
}

std::unique_ptr<TWModDescList>& ListSlot() {
  static std::unique_ptr<TWModDescList> list;
  return list;
}

TWModDescList& TheList() {
  auto& slot = ListSlot();
  if (!slot) slot = std::make_unique<TWModDescList>();
  return *slot;
}

std::string EventData(const TNetBytes& block) {
  if (block.size() <= kNetEventHeaderSize) return {};
  return std::string(reinterpret_cast<const char*>(block.data() + kNetEventHeaderSize),
                     block.size() - kNetEventHeaderSize);
}

std::string ShortStringAt(const TNetBytes& block, std::size_t offset) {
  if (block.size() <= offset) return {};
  const std::size_t n = std::min<std::size_t>(block[offset], block.size() - offset - 1);
  return std::string(reinterpret_cast<const char*>(block.data() + offset + 1), n);
}

void StopModuleEvents() {
  if (!Hooker().ModuleEvents) return;
  Hooker().ModuleEvents = false;
  // Both subscriptions share the owner; the state subscription is made again.
  StopListenForObject(&Hooker());
  Hooker().ServerState = false;
}

void ListenServerState();

void ServerStateChanged(const TNetBytes& block) {
  if (!SameText(ShortStringAt(block, 82), RefServerName)) return;
  if (ListSlot()) ListSlot()->FreeAll();
  StopModuleEvents();
  ListenServerState();
}

void ListenServerState() {
  if (Hooker().ServerState || ThisServer().empty()) return;
  Hooker().ServerState = ListenNetEvent(kServerStateEvent, ThisServer(), &Hooker(), ServerStateChanged);
}

void StationChanged(void*, const TNotifyArgs& args) { PostToAllForms(kCashStationChanged, args.Ident); }

}  // namespace

void PostToAllForms(int32_t wParam, int32_t lParam) { PostToAllFormsHook(wParam, lParam); }

// --- parameters

VQ_BEGIN_CLASS(TSetIntegerID)
VQ_END_CLASS

VQ_BEGIN_CLASS(TWModParValue)
VQ_PROP(Value, &Self::FValue, &Self::FValue);
VQ_END_CLASS

TWModParValueList::TWModParValueList() {
  SetLimit(0);
  SetDelta(16);
  SetItemClass(TWModParValue::StaticClass());
}

VQ_BEGIN_CLASS(TWModParValueList)
VQ_END_CLASS

std::string StripParamNamePrefix(std::string_view name) {
  for (std::string_view prefix : {kHiddenPrefix, kReadOnlyPrefix, kPasswordPrefix})
    if (name.starts_with(prefix)) return std::string(name.substr(prefix.size()));
  return std::string(name);
}

TWModParameter::TWModParameter() = default;
TWModParameter::TWModParameter(int32_t ident) : TIntegerID(ident) {}
TWModParameter::~TWModParameter() {
  if (FValues) FValues->Free();
}

TWModParValueList* TWModParameter::GetValues() {
  if (FValues == nullptr) FValues = new TWModParValueList;
  return FValues;
}

std::string TWModParameter::GetValueText() {
  switch (FParType) {
    case 0:
    case 4:
      return FDefStr;
    case 1:
      return std::to_string(FDefInt);
    case 2:
      return Format("%.2X", {FDefInt});
    case 3: {
      const int64_t index = int64_t(FDefInt) - FMinVal;
      if (FValues == nullptr || index < 0 || index >= FValues->GetCount()) return {};
      return FValues->Value(int32_t(index))->FValue;
    }
    default:
      return {};
  }
}

std::string TWModParameter::ParseName(TStrings* attributes) const {
  std::string name = FParName;
  if (name.starts_with(kHiddenPrefix)) {
    name.erase(0, kHiddenPrefix.size());
    if (attributes) attributes->Add("HIDEPROP");
  } else if (name.starts_with(kReadOnlyPrefix)) {
    name.erase(0, kReadOnlyPrefix.size());
    if (attributes) attributes->Add("READONLY");
  }
  // The bracketed list is looked for in the whole name, the cut made in the
  // display name.
  const auto open = FParName.find('[');
  if (open != std::string::npos) {
    const auto cut = name.find('[');
    if (cut != std::string::npos) name.resize(cut);
    const auto close = FParName.find(']', open + 1);
    if (close != std::string::npos && attributes) attributes->SetCommaText(FParName.substr(open + 1, close - open - 1));
  }
  return name;
}

VQ_BEGIN_CLASS(TWModParameter)
VQ_PROP(ParName, &Self::FParName, &Self::FParName);
VQ_PROP(ParType, &Self::FParType, &Self::FParType);
VQ_PROP(MinVal, &Self::FMinVal, &Self::FMinVal);
VQ_PROP(MaxVal, &Self::FMaxVal, &Self::FMaxVal);
VQ_PROP(DefInt, &Self::FDefInt, &Self::FDefInt);
VQ_PROP(DefStr, &Self::FDefStr, &Self::FDefStr);
VQ_PROP(Values, &Self::GetValues, &Self::SetValues);
VQ_PROP(StoreDef, &Self::FStoreDef, &Self::FStoreDef);
VQ_PROP(Description, &Self::FDescription, &Self::FDescription);
VQ_END_CLASS

TWModParamList::TWModParamList() {
  SetLimit(0);
  SetDelta(4);
  SetItemClass(TWModParameter::StaticClass());
}

TWModParameter* TWModParamList::FindByName(std::string_view name) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (SameText(StripParamNamePrefix(Param(i)->FParName), name)) return Param(i);
  return nullptr;
}

VQ_BEGIN_CLASS(TWModParamList)
VQ_END_CLASS

// --- descriptors

TWModDescript::TWModDescript() = default;
TWModDescript::~TWModDescript() {
  if (FParams) FParams->Free();
}

TWModParamList* TWModDescript::GetParams() {
  if (FParams == nullptr) FParams = new TWModParamList;
  return FParams;
}

std::string TWModDescript::GetInstanceName(int32_t number) const {
  static constexpr int32_t kInstanceClasses[] = {1180, 1200, 1220, 1240, 2120, 2130};
  const bool numbered =
      std::find(std::begin(kInstanceClasses), std::end(kInstanceClasses), FAClass) != std::end(kInstanceClasses);
  if (!numbered || (FFlags & wmfSingleInstance) != 0) return FDispName;
  return Format("%s #%d", {FDispName, number});
}

void TWModDescript::LoadFromStream(TStream& stream) {
  if (FParams) FParams->FreeAll();
  ReadObjectFromNetStream(*this, nullptr, stream);
}

void TWModDescript::SaveToStream(TStream& stream) { WriteObjectToNetStream(this, nullptr, stream, "*"); }

void TWModDescript::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TWModDescript::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

VQ_BEGIN_CLASS(TWModDescript)
VQ_PROP(BaseName, &Self::FBaseName, &Self::FBaseName);
VQ_PROP(FileName, &Self::FFileName, &Self::FFileName);
VQ_PROP(ModIdent, &Self::FModIdent, &Self::FModIdent);
VQ_PROP(Version, &Self::FVersion, &Self::FVersion);
VQ_PROP(DispName, &Self::FDispName, &Self::FDispName);
VQ_PROP(HeadFile, &Self::FHeadFile, &Self::FHeadFile);
VQ_PROP(SubDir, &Self::FSubDir, &Self::FSubDir);
VQ_PROP(HeadID, &Self::FHeadID, &Self::FHeadID);
VQ_PROP(AppType, &Self::FAppType, &Self::FAppType);
VQ_PROP(AClass, &Self::FAClass, &Self::FAClass);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Socket, &Self::FSocket, &Self::FSocket);
VQ_PROP(ComOut, &Self::FComOut, &Self::FComOut);
VQ_PROP(DrwOut, &Self::FDrwOut, &Self::FDrwOut);
VQ_PROP(Params, &Self::GetParams, &Self::SetParams);
VQ_PROP(PackSize, &Self::FPackSize, &Self::FPackSize);
VQ_PROP(VersionInfo, &Self::FVersionInfo, &Self::FVersionInfo);
VQ_PROP(CommentInfo, &Self::FCommentInfo, &Self::FCommentInfo);
VQ_PROP(ModuleCRC, &Self::FModuleCRC, &Self::FModuleCRC);
VQ_PROP(ModuleROL, &Self::FModuleROL, &Self::FModuleROL);
VQ_PROP(ModuleMod, &Self::FModuleMod, &Self::FModuleMod);
VQ_PROP(PackType, &Self::FPackType, &Self::FPackType);
VQ_END_CLASS

// --- the descriptor list

TWModDescList::TWModDescList() {
  SetLimit(4);
  SetDelta(32);
  SetItemClass(TWModDescript::StaticClass());
}

int TWModDescList::Compare(const void* key1, const void* key2) {
  const auto* a = static_cast<const TWModDescript*>(static_cast<const TObject*>(key1));
  const auto* b = static_cast<const TWModDescript*>(static_cast<const TObject*>(key2));
  const int byName = CompareText(a->FFileName, b->FFileName);
  if (byName != 0) return byName;
  return a->FModIdent < b->FModIdent ? -1 : (a->FModIdent > b->FModIdent ? 1 : 0);
}

bool TWModDescList::Search(const void* key, int32_t& index) {
  int32_t low = 0, high = GetCount();
  if (key != nullptr && !IsClearing()) {
    while (low < high) {
      const int32_t mid = (low + high) / 2;
      if (Compare(At(mid), key) < 0)
        low = mid + 1;
      else
        high = mid;
    }
  }
  index = low;
  return key != nullptr && low < GetCount() && Compare(At(low), key) == 0;
}

TWModDescript* TWModDescList::FindModule(std::string_view fileName, int32_t modIdent) {
  TWModDescript key;
  key.FFileName = std::string(fileName);
  key.FModIdent = modIdent;
  int32_t index;
  return Search(&key, index) ? Descript(index) : nullptr;
}

TWModDescript* TWModDescList::FindByFileName(std::string_view fileName) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (SameText(Descript(i)->FFileName, fileName)) return Descript(i);
  return nullptr;
}

void TWModDescList::AddSorted(TWModDescript* descript) {
  int32_t index;
  Search(descript, index);
  AtInsert(index, descript);
}

void TWModDescList::Assign(TPersistent* source) {
  auto* other = ObjectAs<TWModDescList>(source);
  if (other == nullptr) {
    TSortCollection::Assign(source);
    return;
  }
  if (other == this) return;
  FreeAll();
  FVersion = other->FVersion;
  for (int32_t i = 0; i < other->GetCount(); ++i) {
    auto copy = std::make_unique<TWModDescript>();
    copy->Assign(other->Descript(i));
    AtInsert(GetCount(), copy.release());
  }
}

void TWModDescList::SelectByClass(int32_t aClass, TWModDescCloneList& target, const TWModFilter& filter) {
  target.FreeAll();
  for (int32_t i = 0; i < GetCount(); ++i) {
    TWModDescript* d = Descript(i);
    if (d->FAClass == aClass && (!filter || filter(d))) target.AtInsert(target.GetCount(), d);
  }
}

std::unique_ptr<TSortCollection> TWModDescList::GetClassList(const TWModFilter& filter) {
  auto result = std::make_unique<TSortCollection>();
  result->SetLimit(32);
  result->SetDelta(32);
  result->SetItemClass(TIntegerID::StaticClass());
  result->Duplicates = TSortCollection::dupIgnore;
  for (int32_t i = 0; i < GetCount(); ++i) {
    TWModDescript* d = Descript(i);
    if (d->FAClass != 0 && (!filter || filter(d)) && result->FindItem(d->FAClass) == nullptr)
      result->CreateItem(d->FAClass);
  }
  return result;
}

VQ_BEGIN_CLASS(TWModDescList)
VQ_PROP(Version, &Self::FVersion, &Self::FVersion);
VQ_END_CLASS

TWModDescCloneList::~TWModDescCloneList() { DeleteAll(); }

VQ_BEGIN_CLASS(TWModDescCloneList)
VQ_END_CLASS

// --- the process-wide list

TWModDescList* GetWorkModDescList(bool load) {
  TWModDescList& list = TheList();
  // Without a reference server there is nobody to ask.
  if (list.GetCount() > 0 || !load || RefServerName.empty()) return &list;
  TRPCResults results;
  RPCExecChecked(RefServerName, "AGetWorkModDescList", {}, results, int32_t(EffectiveShortTimeout()),
                 TWModDescList::StaticClass());
  if (!results.empty() && results[0].VType == vtObject)
    if (auto* answer = ObjectAs<TWModDescList>(results[0].VObject())) list.Assign(answer);
  list.Sort();
  PostToAllForms(kWModListChanged, 0);
  if (!Hooker().ModuleEvents)
    Hooker().ModuleEvents = ListenNetEvent(kWorkModuleEvent, RefServerName, &Hooker(),
                                           [](const TNetBytes& block) { ApplyWorkModuleEvent(EventData(block)); });
  return &list;
}

bool IsBareModuleFileName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::string AGetWorkModFile(const std::string& fileName, int32_t) {
  TRPCResults results;
  RPCExecChecked(RefServerName, "AGetWorkModFile", {TVarRec::ShortString(fileName.substr(0, 255))}, results,
                 int32_t(EffectiveShortTimeout()));
  return results.empty() ? std::string() : RPCArgToStr(results[0]);
}

void ApplyWorkModuleEvent(const std::string& data) {
  ScopeExit post([] { PostToAllForms(kWModListChanged, 0); });
  if (data.size() < 4) return;
  int32_t code = 0;
  for (int i = 3; i >= 0; --i) code = (code << 8) | uint8_t(data[size_t(i)]);
  if (code != 0) return;
  auto descript = std::make_unique<TWModDescript>();
  TBytesStream stream;
  stream.Write(data.data() + 4, int64_t(data.size() - 4));
  stream.Seek(0, soBeginning);
  descript->LoadFromStream(stream);
  TWModDescList& list = TheList();
  if (TWModDescript* known = list.FindModule(descript->FFileName, descript->FModIdent))
    known->Assign(descript.get());
  else
    list.AddSorted(descript.release());
}

void InitWorkModClient() {
  TheList();
  if (TReferentCollection* stations = CollectionByRefNo(kStationsCollection)) {
    TRefNotifyProc proc;
    proc.Code = StationChanged;
    proc.Object = &Hooker();
    stations->Notifications().Remove(false, proc);
    stations->Notifications().Add(false, proc);
  }
  ListenServerState();
}

void DoneWorkModClient() {
  if (TReferentCollection* stations = CollectionByRefNo(kStationsCollection))
    stations->Notifications().RemoveAllOf(&Hooker());
  StopListenForObject(&Hooker());
  Hooker() = {};
  ListSlot().reset();
}

}  // namespace vq
