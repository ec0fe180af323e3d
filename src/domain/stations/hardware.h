// A station's hardware configuration as the station-setup editors show it:
// a tree of top-level modules, the connection slots each module offers and
// the modules plugged into them, converted from and to the flat module
// configuration list; the rules that decide which module fits which slot;
// the driver view through which the inspector shows one module's
// parameters; and the fiscal register types of the universal fiscal driver
// (collection 142). Used on the GUI task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/bcollection.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/storage/dataprovider.h"

namespace vq {

class TCashConfList;
class TCashParamList;
class THardConfig;
class THardNodeList;
class TWModDescList;
class TWModDescript;
class TWModParameter;

inline constexpr int32_t kFiscDevParamsRefNo = 142;

// A top-level module (slot kind 0) or a slot of its host.
class THardNode : public TPersistent {
  VQ_OBJECT(THardNode, TPersistent)

 public:
  THardNode();
  // Leaves the all-nodes list; frees the children.
  ~THardNode() override;

  // Frees the children, then adds the slots the descriptor offers.
  void BuildSlots();
  // Whether descript may be placed here (quick: without the checks that
  // look at the whole configuration); the answer also goes to Fits.
  bool CheckFits(TWModDescript* descript, bool quick);
  // An active device under the owner station runs this module instance;
  // for a device with ConfReg the answer is system parameter 112.
  bool HasActiveLogicalDevice(TReferentItem* owner) const;

  bool HasModule() const { return !FileName.empty(); }
  // Some slot of this node holds a module.
  bool HasPluggedModule() const;
  // This node lies below other.
  bool IsBelow(const THardNode* other) const;
  // The host's children, or the configuration's top-level list.
  THardNodeList* OwnerList() const;
  int32_t IndexInOwner() const;
  bool IsLast() const;
  THardNodeList& GetChildren() { return *Children; }
  THardNode* Child(int32_t index) const;
  int32_t ChildCount() const;
  // Empties a slot: children and parameter values freed, module cleared.
  void Clear();

  int32_t SlotKind = 0;
  int32_t SlotIndex = 0;
  std::string FileName;
  int32_t ModIdent = 0;
  TWModDescript* Descript = nullptr;
  std::unique_ptr<TCashParamList> Params;
  int32_t Number = 0;
  int32_t Level = 0;
  THardNode* Host = nullptr;
  THardConfig* Config = nullptr;
  std::unique_ptr<THardNodeList> Children;
  THardNodeList* AllNodes = nullptr;
  int32_t SlotFlags = 0;
  bool Fits = false;
  bool Unknown = false;

 private:
  THardNode* AddSlot(int32_t kind, int32_t index);
  friend class THardConfig;
};

// Hardware nodes; an owning list frees its nodes, the all-nodes list does not.
class THardNodeList : public TBCollection {
  VQ_OBJECT(THardNodeList, TBCollection)

 public:
  explicit THardNodeList(bool owns = true);
  ~THardNodeList() override;
  THardNode* Node(int32_t index) const { return static_cast<THardNode*>(At(index)); }
  // Frees the nodes and appends a deep copy of each source node (file name,
  // module ident, number, parameter values, children).
  void Assign(TPersistent* source) override;
  // Unknown nodes first, then by descriptor class (both known), module
  // ident, file name without case, number.
  int Compare(const void* key1, const void* key2) override;
  void FreeItem(void* item) override;

  THardNode* FindByIdent(std::string_view fileName, int32_t modIdent) const;
  THardNode* FindByNumber(std::string_view fileName, int32_t number) const;
  // The lowest number no node of that file carries.
  int32_t FreeNumber(std::string_view fileName) const;
  // Some node of the list, or below one, holds a module of that class.
  bool HasModuleClass(int32_t aClass) const;

  bool OwnsNodes;
};

class THardConfig {
 public:
  THardConfig();
  ~THardConfig();
  THardConfig(const THardConfig&) = delete;
  THardConfig& operator=(const THardConfig&) = delete;

  // Rebuilds the tree from list with the descriptors of modules.
  void LoadFromConfList(TCashConfList& list, TWModDescList& modules);
  // Empties list and writes every node that has a descriptor, in tree order.
  void SaveToConfList(TCashConfList& list) const;
  void Clear();
  // CheckFits on every node.
  void CheckFitsAll(TWModDescript* descript, bool quick);
  // Places descript into slot, or as a new top-level node without one; a
  // filled last chain slot gets a fresh one beside it. The placed node.
  THardNode* PlaceModule(THardNode* slot, TWModDescript* descript);
  // A slot other than a chain slot is emptied; a top-level node or a chain
  // slot goes.
  void RemoveModule(THardNode* node);
  // The node now holding descript; null for no node.
  THardNode* ReplaceModule(THardNode* node, TWModDescript* descript);
  // Copies source (with its number when free, its parameter values and what
  // fits of its plugged modules) onto target, or as a new top-level node;
  // null when modules has no descriptor of source.
  THardNode* CopyModule(THardNode* target, THardNode* source, TWModDescList& modules);

  THardNodeList& TopNodes() { return *top_; }
  THardNodeList& AllNodes() { return *all_; }

 private:
  THardNode* NewTopNode(const std::string& fileName, int32_t modIdent, int32_t number, TWModDescript* descript);
  void InsertTopSorted(THardNode* node);
  // Inserts node into the all-nodes list at its depth-first place.
  void InsertIntoAll(THardNode* node);
  void Fill(THardNode* node, TWModDescript* descript, int32_t number);
  THardNode* Resolve(TCashConfList& list, TWModDescList& modules, int32_t index, std::vector<int32_t>& resolving);

  std::unique_ptr<THardNodeList> top_;
  std::unique_ptr<THardNodeList> all_;
  friend class THardNode;
};

class TDeviceDriver;

// The fiscal-register rule of the station setup implements it.
class TPropRuleDeviceDriver : public TObject {
  VQ_OBJECT(TPropRuleDeviceDriver, TObject)

 public:
  // After every change made through the driver.
  virtual void ApplyRules(TDeviceDriver* driver) = 0;
  virtual bool IsPropertyAllowed(TDeviceDriver* driver, const std::string& propName) = 0;
};

// One hardware node as the inspector sees it.
class TDeviceDriver : public TPersistent {
  VQ_OBJECT(TDeviceDriver, TPersistent)

 public:
  TDeviceDriver() = default;
  TDeviceDriver(THardNode* node, TPropRuleDeviceDriver* rule) : Node(node), Rule(rule) {}

  // Index 0 file name, 1 comment, 2 version text, 3 version number; empty
  // without node or descriptor.
  std::string GetInfo(int32_t index) const;
  // 1 "UniFR.DLL", 2 "UniCV.dll", 3 "httpcard.dll", else 0.
  int32_t GetDriverKind() const;
  // "%S_%.4D_%.4D": upper-cased file name, module ident, parameter index,
  // with every "." made "_".
  static std::string GetParamPropName(const TWModDescript* descript, int32_t index);

  int32_t GetParamInt(int32_t index) const;
  // A configured password value reads "******".
  std::string GetParamText(int32_t index) const;
  std::string GetParamBlob(int32_t index) const;
  // Limited to MaxVal, then raised to MinVal; a value equal to the default
  // is not kept unless StoreDef.
  void SetParamInt(int32_t index, int32_t value);
  // A password's mask written over its configured value changes nothing.
  void SetParamText(int32_t index, const std::string& text);
  void SetParamBlob(int32_t index, const std::string& text);

  THardNode* Node = nullptr;
  TPropRuleDeviceDriver* Rule = nullptr;

 private:
  TWModParameter* Parameter(int32_t index) const;
  void ApplyRule();
};

// --- fiscal register types (collection 142)

// The device's number of one object: (ObjID, RefNo) -> Value.
class TFiscTypeProp : public TIntegerID {
  VQ_OBJECT(TFiscTypeProp, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  // A negative value for a currency (RefNo 52) is ignored.
  void SetValue(int32_t value);
  // The object's ident is the item's key (column "OBJID").
  int32_t GetObjID() const { return Ident; }
  void SetObjID(int32_t value) { SetIdent(value); }
  int32_t FRefNo = 0;
  int32_t FValue = 0;
};

// Stored as the sub-table "FiscTypeProps": key "OBJID", owner "FISCDEV".
// An entry is keyed by its object's class and ident (RefNo, ObjID): a
// currency and a currency type may share an ident, so one ident may hold
// several entries, told apart by RefNo.
class TFiscTypeProps : public TFieldedSortCollection {
  VQ_OBJECT(TFiscTypeProps, TFieldedSortCollection)

 public:
  TFiscTypeProps();
  std::string GetFieldName(std::string_view propName) const override;
};

class TFiscDevParams : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TFiscDevParams, TCustomNamedClassifierItem)

 public:
  TFiscDevParams();
  explicit TFiscDevParams(int32_t ident);
  ~TFiscDevParams() override;
  int32_t GetCode() const override { return Ident; }
  void SetCode(int32_t) override {}
  TFiscTypeProps* GetValues() const { return FValues.get(); }
  void SetValues(TFiscTypeProps* value);
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return 0x01; }
  VQ_PRESET_ITEM_INTF

  std::string FDLLName;
  std::string FPrpName;
  std::string FUniLibrary;
  std::string FParentDLLNamePrefix;
  int32_t FPayMinType = 0;
  int32_t FPayMaxType = 0;
  int32_t FTaxMinType = 0;
  int32_t FTaxMaxType = 0;
  int32_t FPayDefault = 0;

 private:
  std::unique_ptr<TFiscTypeProps> FValues;
};

class TFiscDevParamsCol : public TReferentCollection {
  VQ_OBJECT(TFiscDevParamsCol, TReferentCollection)

 public:
  TFiscDevParamsCol();
  // The per-object values live in the sub-table "FiscTypeProps".
  std::string GetFieldName(std::string_view propName) const override;
};

}  // namespace vq
