#include "script/kindexecutors.h"

#include "domain/halls/screenforms.h"
#include "domain/model/namedclassifier.h"
#include "domain/periphery/scripts.h"
#include "domain/staff/access.h"
#include "domain/stations/cardreaders.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "script/engine/engine.h"

namespace vq::script {

VQ_BEGIN_CLASS(TUsageParameters)
VQ_PROP(UsageMode, &Self::FUsageMode, &Self::FUsageMode);
VQ_END_CLASS

VQ_BEGIN_CLASS(TDiscountUsageParameters)
VQ_END_CLASS

VQ_BEGIN_CLASS(TAwardPenaltiesParameters)
VQ_END_CLASS

VQ_BEGIN_CLASS(TXMLReceiptParameters)
VQ_PROP(ReceiptXML, &Self::FReceiptXML, &Self::FReceiptXML);
VQ_PROP(DoTransfer, &Self::FDoTransfer, &Self::FDoTransfer);
VQ_PROP(CardCode, &Self::FCardCode, &Self::FCardCode);
VQ_PROP(SilentMode, &Self::FSilentMode, &Self::FSilentMode);
VQ_END_CLASS

namespace {

// The kind of a script item: its main parent's (script type's) ident; -1 without one.
int32_t KindOf(TReferentItem* item) {
  auto* named = dynamic_cast<TCustomNamedClassifierItem*>(item);
  if (!named) return -1;
  TCustomNamedClassifierItem* parent = named->GetMainParent();
  return parent ? parent->GetIdent() : -1;
}

void AppendLines(TStringList* script, std::vector<std::string>& lines) {
  if (!script) return;
  for (int i = 0; i < script->Count(); ++i) lines.push_back(script->Strings(i));
}

TVQ7PasScript* ScriptItem(int32_t ident) {
  TReferentCollection* scripts = GetCollectionByRefNo(kScriptsRefNo, true, true);
  return scripts->Find<TVQ7PasScript>(ident);
}

}  // namespace

// ---------------------------------------------------------------- by kind

int32_t TKindScriptExecutor::GetRefNo() { return kScriptsRefNo; }

bool TKindScriptExecutor::AcceptItem(TReferentItem* item) {
  return TReferenceBasedScriptExecutor::AcceptItem(item) && dynamic_cast<TVQ7PasScript*>(item) && KindOf(item) == kind_;
}

void TKindScriptExecutor::AppendItemScript(TReferentItem* item, std::vector<std::string>& lines) {
  if (auto* script = dynamic_cast<TVQ7PasScript*>(item)) AppendLines(script->GetSomeScript(), lines);
}

std::string TKindScriptExecutor::GetEntryName(TReferentItem* item) { return Format(entryFormat_, {item->GetIdent()}); }

int32_t TFormSchemeScriptExecutor::GetRefNo() { return kFormSchemeChildsRefNo; }

bool TFormSchemeScriptExecutor::AcceptItem(TReferentItem* item) {
  if (!TReferenceBasedScriptExecutor::AcceptItem(item)) return false;
  auto* child = dynamic_cast<TFormSchemeChild*>(item);
  if (!child || FormScheme == 0 || child->FParent.Value() != FormScheme || child->FLinkRefNo != kScriptsRefNo)
    return false;
  TVQ7PasScript* script = ScriptItem(child->FLinkSifr);
  return script && IsItemUsable(script) && KindOf(script) == kind_;
}

void TFormSchemeScriptExecutor::AppendItemScript(TReferentItem* item, std::vector<std::string>& lines) {
  if (auto* child = dynamic_cast<TFormSchemeChild*>(item))
    if (TVQ7PasScript* script = ScriptItem(child->FLinkSifr)) AppendLines(script->GetSomeScript(), lines);
}

TValidOperationScriptExecutor::TValidOperationScriptExecutor()
    : TFormSchemeScriptExecutor(1, "CheckOperation%d",
                                "(Operation, Parameter: integer; var ValidResult, CallNextTime: boolean)") {}

TBeforeCalcOrderScriptExecutor::TBeforeCalcOrderScriptExecutor()
    : TFormSchemeScriptExecutor(12, "BeforeCalcOrder%d", "(oper: integer; var AAllow: boolean; var AMessage: string)") {
}

TVq7OperationsScriptExecutor::TVq7OperationsScriptExecutor()
    : TKindScriptExecutor(6, "ProcessOperation%d", "(Parameter: integer)") {}

TVQ7RcptAnalysisScriptExecutor::TVQ7RcptAnalysisScriptExecutor()
    : TKindScriptExecutor(11, "ReceiptXMLAnalysis%d", "(AXMLReceiptParameters: TXMLReceiptParameters)") {}

TInterfaceProcessCardScriptExecutor::TInterfaceProcessCardScriptExecutor()
    : TKindScriptExecutor(kCardProcessingScriptType, "ProcessCardInfo%d", "(VQCardInfo: TVQCardInfo)") {}

TInterfaceProcessCardScriptExecutor::~TInterfaceProcessCardScriptExecutor() = default;

bool TInterfaceProcessCardScriptExecutor::CanRun() {
  const bool can = TKindScriptExecutor::CanRun();
  if (!cardInfo_) cardInfo_ = std::make_unique<TVQCardInfo>();
  return can;
}

TDeviceInputScriptExecutor::TDeviceInputScriptExecutor()
    : TKindScriptExecutor(2, "MCRAlgorithm%d",
                          "(DeviceType, DeviceIdent: Integer; var Processed: boolean; var Parameter: String)") {}

int32_t TDeviceInputScriptExecutor::GetRefNo() { return kMcrAlgorithmsRefNo; }

bool TDeviceInputScriptExecutor::AcceptItem(TReferentItem* item) {
  auto* algorithm = dynamic_cast<TMcrAlgorithm*>(item);
  return TReferenceBasedScriptExecutor::AcceptItem(item) && algorithm && algorithm->FLinkedScript.Value() != 0;
}

void TDeviceInputScriptExecutor::AppendItemScript(TReferentItem* item, std::vector<std::string>& lines) {
  if (auto* algorithm = dynamic_cast<TMcrAlgorithm*>(item))
    if (TVQ7PasScript* script = ScriptItem(algorithm->FLinkedScript.Value()))
      AppendLines(script->GetSomeScript(), lines);
}

// ---------------------------------------------------------------- usage rules

int FixedUsageRuleResult(int32_t ident) {
  if (ident < 1 || ident > 9) return -1;
  return (ident - 1) % 3;  // 1, 4, 7 deny; 2, 5, 8 allow; 3, 6, 9 auto
}

TDiscountApplyRulesScriptExecutor::TDiscountApplyRulesScriptExecutor()
    : TKindScriptExecutor(9, "DiscountUsage%d", "(UsageParameters: TDiscountUsageParameters)") {}

bool TDiscountApplyRulesScriptExecutor::IsUsageRuleItem(TReferentItem* item) {
  return dynamic_cast<TVQ7PasScript*>(item) && item->GetIdent() > 5 && KindOf(item) == 9;
}

bool TDiscountApplyRulesScriptExecutor::AcceptItem(TReferentItem* item) {
  return TReferenceBasedScriptExecutor::AcceptItem(item) && IsUsageRuleItem(item);
}

int TDiscountApplyRulesScriptExecutor::RunUsageRule(int32_t ident, bool allowRun) {
  if (ident == 0) return 0;
  if (const int fixed = FixedUsageRuleResult(ident); fixed >= 0) return fixed;
  if (!allowRun) return 1;
  TReferentCollection* scripts = GetCollectionByRefNo(kScriptsRefNo, true, true);
  TReferentItem* item = scripts->FindItemWait(ident, false);
  CompileForItem(item);
  ScopeExit end([&] { EndCall(); });
  std::unique_ptr<TUsageParameters> parameters(NewParameters());
  AddParameters({static_cast<TObject*>(parameters.get())});
  if (!RunProcedure(GetEntryName(item))) return 0;
  switch (parameters->FUsageMode) {
    case umAllow:
      return 1;
    case umAuto:
      return 2;
    default:
      return 0;
  }
}

TAwardsPenaltiesRulesExecutor::TAwardsPenaltiesRulesExecutor()
    : TDiscountApplyRulesScriptExecutor(10, "AwardPenalties%d", "(UsageParameters: TAwardPenaltiesParameters)") {}

bool TAwardsPenaltiesRulesExecutor::IsUsageRuleItem(TReferentItem* item) {
  auto* script = dynamic_cast<TVQ7PasScript*>(item);
  return script && KindOf(item) == 10 && script->GetSomeScript() && !script->GetSomeScript()->Text().empty();
}

// ---------------------------------------------------------------- namespaces

void TXMLReceiptNameSpace::RegisterCompileTimeTypes(TScriptEngine& e) {
  RegisterCompileTimeClass(e, TXMLReceiptParameters::StaticClass(), pmReadWrite);
}

void TXMLReceiptNameSpace::RegisterRuntimeClasses(TScriptEngine& e) {
  RegisterRuntimeClass(e, TXMLReceiptParameters::StaticClass());
}

TXMLReceiptNameSpace& XMLReceiptNameSpace() {
  static TXMLReceiptNameSpace* const ns = new TXMLReceiptNameSpace;
  return *ns;
}

// ---------------------------------------------------------------- shared executors

#define VQ_SHARED_EXECUTOR(Class, Name)       \
  Class& Name() {                             \
    static Class* const executor = new Class; \
    return *executor;                         \
  }
VQ_SHARED_EXECUTOR(TValidOperationScriptExecutor, ValidOperationScriptExecutor)
VQ_SHARED_EXECUTOR(TDeviceInputScriptExecutor, DeviceInputScriptExecutor)
VQ_SHARED_EXECUTOR(TVq7OperationsScriptExecutor, Vq7OperationsScriptExecutor)
VQ_SHARED_EXECUTOR(TInterfaceProcessCardScriptExecutor, InterfaceProcessCardScriptExecutor)
VQ_SHARED_EXECUTOR(TDiscountApplyRulesScriptExecutor_nogui, DiscountApplyRulesScriptExecutor_nogui)
VQ_SHARED_EXECUTOR(TAwardsPenaltiesRulesExecutor, AwardsPenaltiesRulesExecutor)
VQ_SHARED_EXECUTOR(TVQ7RcptAnalysisScriptExecutor, VQ7RcptAnalysisScriptExecutor)
VQ_SHARED_EXECUTOR(TBeforeCalcOrderScriptExecutor, BeforeCalcOrderScriptExecutor)
#undef VQ_SHARED_EXECUTOR

// ---------------------------------------------------------------- manager map

TReferenceBasedScriptExecutor& TManagerScriptsExecutor::CommonScriptExecutorForItem(TReferentItem* item) {
  switch (KindOf(item)) {
    case 1:
      return ValidOperationScriptExecutor();
    case 2:
      return DeviceInputScriptExecutor();
    case 6:
      return Vq7OperationsScriptExecutor();
    case 8:
      return InterfaceProcessCardScriptExecutor();
    case 9:
      return DiscountApplyRulesScriptExecutor_nogui();
    case 10:
      return AwardsPenaltiesRulesExecutor();
    case 11:
      return VQ7RcptAnalysisScriptExecutor();
    case 12:
      return BeforeCalcOrderScriptExecutor();
    default:
      throw Exception("TManagerScriptsExecutor.CommonScriptExecutorForItem: ReferenceBasedScriptExecutor not found");
  }
}

void TManagerScriptsExecutor::SelectItemExecutor(TReferentItem* item) {
  if (item == item_ && executor_) return;
  executor_ = &CommonScriptExecutorForItem(item);
  item_ = item;
}

void TManagerScriptsExecutor::ItemProcedureHeader(TReferentItem* item, std::string& text) {
  SelectItemExecutor(item);
  text = executor_->GetEntryHeader(item);
}

bool TManagerScriptsExecutor::CompileItemScript(TReferentItem* item, const std::vector<std::string>& lines) {
  SelectItemExecutor(item);
  TReferenceBasedScriptExecutor& e = *executor_;
  auto saved = std::move(e.OnGetScriptText);
  ScopeExit restore([&] {
    e.OnGetScriptText = std::move(saved);
    e.SetChanged();  // the shared program goes back to the collection's scripts
  });
  e.SetChanged();
  e.OnGetScriptText = [&lines](std::vector<std::string>& text, bool& useDefault) {
    text.insert(text.end(), lines.begin(), lines.end());
    useDefault = false;
  };
  // Only a check: running the entry with no arguments would fail scripts with parameters.
  if (!e.CompileIfNeeded()) return false;
  return e.Engine().FindProcedure(e.GetEntryName(item)) >= 0;
}

const std::vector<std::string>& TManagerScriptsExecutor::ScriptMessages() const {
  static const std::vector<std::string> none;
  return executor_ ? executor_->CompilerMessages() : none;
}

}  // namespace vq::script
