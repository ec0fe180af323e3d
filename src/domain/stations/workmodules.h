// Work modules: the descriptors the reference server keeps of every module
// file (drivers, interfaces, the video driver ...) that runs on a cash
// station or cash server, with their parameters; the process-wide descriptor
// list fetched from the server on first use and kept current by its module
// events; and the module-file download. Module files are bytes only: nothing
// here loads or stores them as code.
// The list is used on the GUI task; event callbacks reach it there too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/data/sortcollection.h"
#include "rtl/datetime.h"
#include "rtl/hook.h"
#include "rtl/typinfo.h"

namespace vq {

class TStream;
class TStrings;

VQ_ENUM(TWmodPackType, ptLZ, ptLZMA);

// Descriptor flag bits the system reads.
inline constexpr int32_t wmfHostClassBits = 0x06;
inline constexpr int32_t wmfSingleInstance = 0x08;
inline constexpr int32_t wmfSingleOfClass = 0x10;
inline constexpr int32_t wmfNeedsBothClassBits = 0x20;
inline constexpr int32_t wmfWindows = 0x80;
inline constexpr int32_t wmfNotDOS = 0x100;
// Slot kinds (also the descriptor flags that offer them and the Socket bits).
inline constexpr int32_t kSlotChain = 0x10000;
inline constexpr int32_t kSlotCom = 0x20000;
inline constexpr int32_t kSlot40000 = 0x40000;
inline constexpr int32_t kSlotDrawer = 0x80000;
inline constexpr int32_t kSlot100000 = 0x100000;
inline constexpr int32_t kSlot200000 = 0x200000;

// Window message 1075 parameters: the descriptor list changed (lParam 0), a
// cash station changed (lParam its ident).
inline constexpr int32_t kWModListChanged = 1100;
inline constexpr int32_t kCashStationChanged = 1101;
// Network events: the kernel's server-state event and the module events.
inline constexpr int32_t kServerStateEvent = 4;
inline constexpr int32_t kWorkModuleEvent = 1000000;

// Posts message 1075 with (wParam, lParam) to every form; filled by the UI.
inline Hook<void(int32_t, int32_t)> PostToAllFormsHook{[](int32_t, int32_t) {}};
void PostToAllForms(int32_t wParam, int32_t lParam);

class TSetIntegerID : public TIntegerID {
  VQ_OBJECT(TSetIntegerID, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
};

// The caption of one enumeration value.
class TWModParValue : public TIntegerID {
  VQ_OBJECT(TWModParValue, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  std::string FValue;
};

class TWModParValueList : public TSortCollection {
  VQ_OBJECT(TWModParValueList, TSortCollection)

 public:
  TWModParValueList();
  TWModParValue* Value(int32_t index) const { return static_cast<TWModParValue*>(At(index)); }
};

// "#HD#" hidden, "#RO#" read-only, "#PS#" password (shown masked).
inline constexpr std::string_view kHiddenPrefix = "#HD#";
inline constexpr std::string_view kReadOnlyPrefix = "#RO#";
inline constexpr std::string_view kPasswordPrefix = "#PS#";

// The name without the first of the three prefixes that stands at its start.
std::string StripParamNamePrefix(std::string_view name);

// A module parameter; ident = its index in the module.
class TWModParameter : public TIntegerID {
  VQ_OBJECT(TWModParameter, TIntegerID)

 public:
  TWModParameter();
  explicit TWModParameter(int32_t ident);
  ~TWModParameter() override;

  // Created on first use.
  TWModParValueList* GetValues();
  void SetValues(TWModParValueList* value) { GetValues()->Assign(value); }
  bool HasValues() const { return FValues != nullptr; }
  // The default as text by ParType; empty for an enumeration default
  // outside Values and for unknown types.
  std::string GetValueText();
  // The display name: without "#HD#" (adds "HIDEPROP") or else "#RO#" (adds
  // "READONLY"), cut at its first "["; "[a,b]" replaces attributes' content.
  // attributes may be null.
  std::string ParseName(TStrings* attributes) const;
  bool IsPassword() const { return FParName.starts_with(kPasswordPrefix); }

  std::string FParName;
  int32_t FParType = 0;  // 0 text, 1 decimal, 2 hexadecimal, 3 enumeration, 4 blob
  int32_t FMinVal = 0;
  int32_t FMaxVal = 0;
  int32_t FDefInt = 0;
  std::string FDefStr;
  bool FStoreDef = false;
  std::string FDescription;

 private:
  TWModParValueList* FValues = nullptr;
};

class TWModParamList : public TSortCollection {
  VQ_OBJECT(TWModParamList, TSortCollection)

 public:
  TWModParamList();
  TWModParameter* Param(int32_t index) const { return static_cast<TWModParameter*>(At(index)); }
  TWModParameter* FindParam(int32_t ident) { return static_cast<TWModParameter*>(FindItem(ident)); }
  // The first parameter whose name, without prefix, is name (without case).
  TWModParameter* FindByName(std::string_view name) const;
};

// One module file and version as the server describes it; ident always 0,
// keyed by (FileName, ModIdent).
class TWModDescript : public TIdentItem {
  VQ_OBJECT(TWModDescript, TIdentItem)

 public:
  TWModDescript();
  ~TWModDescript() override;
  int32_t GetIdent() const override { return 0; }

  TWModParamList* GetParams();
  void SetParams(TWModParamList* value) { GetParams()->Assign(value); }
  // DispName, with " #n" for the instance classes without flag 08 hex.
  std::string GetInstanceName(int32_t number) const;
  // The net object stream form, structure and data in one stream.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);

  std::string FBaseName;
  std::string FFileName;
  int32_t FModIdent = 0;
  int32_t FVersion = 0;
  std::string FDispName;
  std::string FHeadFile;
  std::string FSubDir;
  int32_t FHeadID = 0;
  int32_t FAppType = 0;
  int32_t FAClass = 0;
  int32_t FFlags = 0;
  int32_t FSocket = 0;
  int32_t FComOut = 0;
  int32_t FDrwOut = 0;
  int32_t FPackSize = 0;
  std::string FVersionInfo;
  std::string FCommentInfo;
  int32_t FModuleCRC = 0;
  int32_t FModuleROL = 0;
  TDateTime FModuleMod{0};
  TWmodPackType FPackType = ptLZ;

 private:
  TWModParamList* FParams = nullptr;
};

using TWModFilter = std::function<bool(TWModDescript*)>;
class TWModDescCloneList;

// Descriptors ordered by FileName (without case), then ModIdent.
class TWModDescList : public TSortCollection {
  VQ_OBJECT(TWModDescList, TSortCollection)

 public:
  TWModDescList();
  // nil outside 0..Count-1.
  TWModDescript* Descript(int32_t index) const { return static_cast<TWModDescript*>(At(index)); }
  // The descriptor of that key (binary search); nil when absent.
  TWModDescript* FindModule(std::string_view fileName, int32_t modIdent);
  // The first descriptor, in list order, of that file (without case).
  TWModDescript* FindByFileName(std::string_view fileName) const;
  // Inserts at the sorted place.
  void AddSorted(TWModDescript* descript);
  // From another TWModDescList: Version and a deep copy of each descriptor
  // at the same position.
  void Assign(TPersistent* source) override;
  // Empties target and adds, in list order, the descriptors of that class
  // the filter accepts (no filter: all).
  void SelectByClass(int32_t aClass, TWModDescCloneList& target, const TWModFilter& filter = nullptr);
  // A new sorted list of TIntegerID, one per distinct non-zero AClass among
  // the accepted descriptors; the caller owns it.
  std::unique_ptr<TSortCollection> GetClassList(const TWModFilter& filter = nullptr);

  int Compare(const void* key1, const void* key2) override;
  bool Search(const void* key, int32_t& index) override;

  int32_t FVersion = 0;
};

// Holds descriptors that another list owns: never frees them.
class TWModDescCloneList : public TWModDescList {
  VQ_OBJECT(TWModDescCloneList, TWModDescList)

 public:
  ~TWModDescCloneList() override;
  void FreeItem(void* item) override {}
};

// The process-wide list. With load and an empty list, fetches it from the
// reference server ("AGetWorkModDescList"), sorts it, posts 1100 and
// subscribes to module events; a failing call raises ERPCRunCdeclException
// and subscribes to nothing. A non-empty list never calls the server.
TWModDescList* GetWorkModDescList(bool load);
// Whether a module's file name can stand as a file inside a folder: not
// empty, without "/", "\", ":", ".." and control characters.
bool IsBareModuleFileName(std::string_view name);
// The module file as the server keeps it (packed as the descriptor's
// PackType says). The ident is not sent: the server answers by file name.
std::string AGetWorkModFile(const std::string& fileName, int32_t modIdent);
// Applies one module event (LE32 code, then the descriptor in net object
// stream form): code 0 replaces the descriptor of that key in place or
// inserts it; any code posts 1100 afterwards. A broken stream raises after
// freeing what it read.
void ApplyWorkModuleEvent(const std::string& data);
// The client start-up, after all collections are loaded: makes the empty
// list, names collection 71 "CASHES", posts 1101 for each change of a
// station, and empties the list when the reference server goes.
void InitWorkModClient();
// Frees the list and ends the subscriptions (shutdown, tests).
void DoneWorkModClient();

}  // namespace vq
