// The components of the cash-station screens that the manager only shows and
// designs: the selector panel (a button panel whose content is a selector of
// some type), the code editor (item codes of a named collection) and the
// operation button. The work they do on a cash station belongs to handlers
// this program does not register. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cashscreen/beditors.h"
#include "cashscreen/buttonpanel.h"
#include "core/values/vqclass.h"
#include "domain/meta/stationenums.h"

namespace vq {

class TReferentItem;
class TSelectorPanel;
class tCodeEditor;

// A selector kind (0..255, TSelectorType); the kinds 0 to 57 stream by name.
inline constexpr std::uint8_t stUndefined = 0;
inline constexpr std::uint8_t stMainMenu = 11;
// The name of a selector kind, empty for a value without one.
std::string SelectorTypeName(int value);
// The value of a name, -1 for an unknown one.
int SelectorTypeValue(std::string_view name);

VQ_EVENT(tOnSuitableItem, void(TBasePanel* Sender, TReferentItem* item, bool& Suitable));
VQ_EVENT(tOnSendObject, void(TSelectorPanel* Sender, TObject*& item));
VQ_EVENT(tOnGetCollection, void(TSelectorPanel* Sender, std::int32_t& RefID, TObject*& ParentObject));
VQ_EVENT(tOnCompare, std::int32_t(TObject* a, TObject* b));
VQ_EVENT(tOnGetSelector, void(TObject*& s, std::int32_t OpID, std::int32_t Parameter));
VQ_EVENT(tBeforeGetChilds, void(TObject* sel, TObject* ParentObject));
VQ_EVENT(tOnOnOperation, void(TSelectorPanel* Sender, TObject* fk, std::int32_t& op, std::int32_t& par));
VQ_EVENT(tNewItemEvent, void(TReferentItem* Item, tCodeEditor* Sender));

// What a cash station attaches to a selector panel of one kind.
class ISelectorTypeHandler : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{3A1D834E-5603-4129-B208-1E96BF034C21}");
  virtual void Initialize() = 0;
  virtual void Finalize() = 0;
  virtual void AttachToPanel(TSelectorPanel* panel) = 0;
  virtual TList* GetChilds(TObject* parentObject) = 0;
  virtual void ButtonPressed(TGCustomButton* button) = 0;
};

// The handler class of a selector kind (its objects implement
// ISelectorTypeHandler); null for every kind unless registered.
TClass SelectorTypeHandlerClass(std::uint8_t type);
void RegisterSelectorTypeHandler(std::uint8_t type, TClass handlerClass);

class TSelectorPanel : public TCustomButtonPanel {
  VQ_OBJECT(TSelectorPanel, TCustomButtonPanel)

 public:
  explicit TSelectorPanel(TComponent* owner = nullptr) : TCustomButtonPanel(owner) {}

  TSelectorType SelectorType() const { return TSelectorType(selectorType_); }
  // Keeps the kind's handler (none unless one is registered) and relinks.
  void SetSelectorType(TSelectorType value);
  ISelectorTypeHandler* Handler() const { return handler_.Get(); }
  TSortType SortType() const { return sortType_; }
  void SetSortType(TSortType value) { sortType_ = value; }

  tOnSuitableItem OnSuitableItem, OnSuitableItemScript;
  tOnSendObject OnSendObject;
  tOnGetCollection OnGetCollection, OnGetCollectionScript;
  tOnCompare OnCompare, OnCompareScript;
  tOnGetSelector OnGetSelector;
  tBeforeGetChilds BeforeGetChilds;
  tOnOnOperation OnOnOperation, OnOnOperationScript;

 private:
  std::uint8_t selectorType_ = stUndefined;
  IPtr<ISelectorTypeHandler> handler_;
  TSortType sortType_ = stUnsorted;
};

class tCodeEditor : public TCustomNumEditor {
  VQ_OBJECT(tCodeEditor, TCustomNumEditor)

 public:
  explicit tCodeEditor(TComponent* owner = nullptr);
  const std::string& CollectionName() const { return collectionName_; }
  void SetCollectionName(const std::string& value) {
    if (value != collectionName_) collectionName_ = value;
  }
  const std::string& LinkedLabel() const { return linkedLabel_; }
  void SetLinkedLabel(const std::string& value) { linkedLabel_ = value; }
  virtual bool ItemAccepted(TReferentItem*) { return true; }

  tOnSuitableItem OnSuitableItem, OnSuitableItemScript;
  tNewItemEvent OnNewItem;

 private:
  std::string collectionName_;
  std::string linkedLabel_;
};

// A button that stands for an operation; on this station a press does nothing.
class TGOperationButton : public TGCustomButton {
  VQ_OBJECT(TGOperationButton, TGCustomButton)

 public:
  explicit TGOperationButton(TComponent* owner = nullptr) : TGCustomButton(owner) {}
  void DoButtonPress() override {}

  std::int32_t Operation = 0;
  std::int32_t Parameter = 0;
  bool AltPressed = false;
  bool HideIfNoRight = false;
};

// The pictures of the reference images, asked before the providers installed
// so far; the remembered providers answer what it leaves empty. Installing
// again changes nothing.
void InstallSelectorImageProvider(std::function<void(std::uint8_t, std::int32_t, IPtr<tNewReusableBitmap>&)> refImages);

// Registers the selector unit's classes and the selector kind names for streams.
void RegisterSelectorClasses();

}  // namespace vq
