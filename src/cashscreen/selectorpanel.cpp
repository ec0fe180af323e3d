#include "cashscreen/selectorpanel.h"

#include <array>

#include "core/data/componentio.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::array<std::string, 58> MakeSelectorNames() {
  std::array<std::string, 58> names = {
      "stUndefined",           "stWTFunctions",     "stWTTablesList",      "stCheckMain",
      "stCheckOperation",      "stNTMain",          "stNTWaiters",         "stWTPlans",
      "stWTFuncForOrder",      "stCalcOperation",   "stRegPositions",      "stMainMenu",
      "stNTOperations",        "stMoverOnePanel",   "stMoverCommon",       "stCheckOperationEx",
      "stCheckContextMenu",    "stOvalisCheckMain", "stCashCurrList",      "stUserSelector1",
      "stUserSelector2",       "stUserSelector3",   "stUserSelector4",     "stUserSelector5",
      "stQuickCheckOperation", "stOkCancel",        "stCheckOperationKbd", "stPersRegOperation",
      "stCashReportList",      "stDishRestOper",    "stOrdListSearchOper", "stWTContextMenu",
      "stRepPreviewOper",      "stRegOnDrawerPers", "stOrdListOperation",  "stOrdControlOper"};
  for (int i = 6; i <= 20; ++i) names[static_cast<size_t>(30 + i)] = "stUserSelector" + std::to_string(i);
  const char* tail[] = {"stExtrTablesSel",         "stNavigationSel",  "stMenuTree",
                        "stInventoryOper",         "stCheckAwardList", "stNoticePanel",
                        "stReservChartContextMenu"};
  for (size_t i = 0; i < std::size(tail); ++i) names[51 + i] = tail[i];
  return names;
}

const std::array<std::string, 58>& SelectorNames() {
  static const std::array<std::string, 58> names = MakeSelectorNames();
  return names;
}

std::array<TClass, 256>& HandlerClasses() {
  static std::array<TClass, 256> classes{};
  return classes;
}

}  // namespace

std::string SelectorTypeName(int value) {
  return value >= 0 && value < static_cast<int>(SelectorNames().size()) ? SelectorNames()[static_cast<size_t>(value)]
                                                                        : std::string();
}

int SelectorTypeValue(std::string_view name) {
  for (size_t i = 0; i < SelectorNames().size(); ++i)
    if (SameText(SelectorNames()[i], name)) return static_cast<int>(i);
  return -1;
}

TClass SelectorTypeHandlerClass(std::uint8_t type) { return HandlerClasses()[type]; }
void RegisterSelectorTypeHandler(std::uint8_t type, TClass handlerClass) { HandlerClasses()[type] = handlerClass; }

// --- TSelectorPanel

void TSelectorPanel::SetSelectorType(TSelectorType value) {
  if (value.Value() == selectorType_) return;
  selectorType_ = value.Value();
  handler_ = nullptr;
  if (TClass cls = SelectorTypeHandlerClass(selectorType_); cls && cls->CanCreate()) {
    std::unique_ptr<TObject> made = cls->Create();
    ISelectorTypeHandler* intf = nullptr;
    if (made->GetInterface(ISelectorTypeHandler::IID, reinterpret_cast<void**>(&intf))) {
      made.release();  // the interface's count keeps it from here
      handler_ = IPtr<ISelectorTypeHandler>(intf);
      intf->_Release();
    }
  }
  if (handler_) handler_->AttachToPanel(this);
  if (!LoadingOrReading()) RedrawLevel();
}

// --- tCodeEditor

tCodeEditor::tCodeEditor(TComponent* owner) : TCustomNumEditor(owner) {
  SetEditFloat(false);
  SetMaxLength(9);
  SetTabStop(true);
}

// --- the image provider

void InstallSelectorImageProvider(
    std::function<void(std::uint8_t, std::int32_t, IPtr<tNewReusableBitmap>&)> refImages) {
  // A provider reset (tests) lets the chain be made again.
  static bool installed = false;
  if (installed && ImageProvider.IsSet()) return;
  installed = true;
  ChainImageProvider(std::move(refImages));
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TSelectorPanel)
VQ_PROP(SelectorType, &Self::SelectorType, &Self::SetSelectorType);
VQ_PROP(SortType, &Self::SortType, &Self::SetSortType);
VQ_PROP(OnSendObject, &Self::OnSendObject, &Self::OnSendObject);
VQ_PROP(AfterGetChilds, &Self::AfterGetChilds, &Self::AfterGetChilds);
VQ_PROP(OnButtonPressedScript, &Self::OnButtonPressedScript, &Self::OnButtonPressedScript);
VQ_PROP(OnConnectObject, &Self::OnConnectObject, &Self::OnConnectObject);
VQ_PROP(OnGetForm, &Self::OnGetForm, &Self::OnGetForm);
VQ_PROP(OnGetChilds, &Self::OnGetChilds, &Self::OnGetChilds);
VQ_PROP(OnHaveChilds, &Self::OnHaveChilds, &Self::OnHaveChilds);
VQ_PROP(OnContainChilds, &Self::OnContainChilds, &Self::OnContainChilds);
VQ_PROP(OnContainChildsScript, &Self::OnContainChildsScript, &Self::OnContainChildsScript);
VQ_PROP(OnSuitableObject, &Self::OnSuitableObject, &Self::OnSuitableObject);
VQ_PROP(OnSuitableObjectScript, &Self::OnSuitableObjectScript, &Self::OnSuitableObjectScript);
VQ_PROP(OnSuitableItem, &Self::OnSuitableItem, &Self::OnSuitableItem);
VQ_PROP(OnSuitableItemScript, &Self::OnSuitableItemScript, &Self::OnSuitableItemScript);
VQ_PROP(OnGetCollection, &Self::OnGetCollection, &Self::OnGetCollection);
VQ_PROP(OnGetCollectionScript, &Self::OnGetCollectionScript, &Self::OnGetCollectionScript);
VQ_PROP(OnCompare, &Self::OnCompare, &Self::OnCompare);
VQ_PROP(OnCompareScript, &Self::OnCompareScript, &Self::OnCompareScript);
VQ_PROP(OnGetSelector, &Self::OnGetSelector, &Self::OnGetSelector);
VQ_PROP(BeforeGetChilds, &Self::BeforeGetChilds, &Self::BeforeGetChilds);
VQ_PROP(OnOnOperation, &Self::OnOnOperation, &Self::OnOnOperation);
VQ_PROP(OnOnOperationScript, &Self::OnOnOperationScript, &Self::OnOnOperationScript);
VQ_PROP(OnSelectItemNotify, &Self::OnSelectItemNotify, &Self::OnSelectItemNotify);
VQ_PROP(OnSelectItemNotifyScript, &Self::OnSelectItemNotifyScript, &Self::OnSelectItemNotifyScript);
VQ_PROP(OnGetPanelSize, &Self::OnGetPanelSize, &Self::OnGetPanelSize);
VQ_PROP(OnGetPanelSizeScript, &Self::OnGetPanelSizeScript, &Self::OnGetPanelSizeScript);
VQ_END_CLASS

VQ_BEGIN_CLASS(tCodeEditor)
VQ_PROP(OnSuitableItem, &Self::OnSuitableItem, &Self::OnSuitableItem);
VQ_PROP(OnSuitableItemScript, &Self::OnSuitableItemScript, &Self::OnSuitableItemScript);
VQ_PROP(CollectionName, &Self::CollectionName, &Self::SetCollectionName);
VQ_PROP(OnNewItem, &Self::OnNewItem, &Self::OnNewItem);
VQ_PROP(LinkedLabel, &Self::LinkedLabel, &Self::SetLinkedLabel);
VQ_PROP(OnChanged, &Self::OnChanged, &Self::OnChanged);
VQ_PROP(OnChangedScript, &Self::OnChangedScript, &Self::OnChangedScript);
VQ_PROP(ReadOnly, &Self::ReadOnly, &Self::SetReadOnly);
VQ_PROP(MaxLength, &Self::MaxLength, &Self::SetMaxLength);
VQ_PROP(PanelStyle, &Self::PanelStyle, &Self::SetPanelStyle);
VQ_PROP(OnEnterKey, &Self::OnEnterKey, &Self::OnEnterKey);
VQ_PROP(OnEnterKeyScript, &Self::OnEnterKeyScript, &Self::OnEnterKeyScript);
VQ_PROP(OnShowList, &Self::OnShowList, &Self::OnShowList);
VQ_PROP(OnShowListScript, &Self::OnShowListScript, &Self::OnShowListScript);
VQ_PROP(OnShowList2, &Self::OnShowList2, &Self::OnShowList2);
VQ_PROP(OnShowList2Script, &Self::OnShowList2Script, &Self::OnShowList2Script);
VQ_PROP(ClearOnFirstChar, &Self::ClearOnFirstChar, &Self::SetClearOnFirstChar);
VQ_PROP(TabStop, &Self::TabStop, &Self::SetTabStop).Default(true);
VQ_END_CLASS

VQ_BEGIN_CLASS(TGOperationButton)
VQ_PROP(Operation, &Self::Operation, &Self::Operation);
VQ_PROP(Parameter, &Self::Parameter, &Self::Parameter);
VQ_PROP(AltPressed, &Self::AltPressed, &Self::AltPressed);
VQ_PROP(HideIfNoRight, &Self::HideIfNoRight, &Self::HideIfNoRight);
VQ_END_CLASS

void RegisterSelectorClasses() {
  RegisterClasses({TSelectorPanel::StaticClass(), tCodeEditor::StaticClass(), TGOperationButton::StaticClass()});
  RegisterIntegerIdents(
      "TSelectorType",
      [](int64_t v, std::string& ident) {
        ident = SelectorTypeName(static_cast<int>(v));
        return !ident.empty();
      },
      [](std::string_view ident, int64_t& v) {
        v = SelectorTypeValue(ident);
        return v >= 0;
      });
}

}  // namespace vq
