// The executors of the script kinds (one shared object each), the usage-rule
// runs of discount and award scripts, the receipt-analysis namespace, and the
// manager's map from a script item's kind to its executor, which the script
// editor uses to check the script a user edits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "script/namespaces.h"
#include "script/refexecutor.h"
#include "script/scripttypes.h"

namespace vq::script {

// Scripts kept in the scripts collection (143) under a script type of one kind.
class TKindScriptExecutor : public TReferenceBasedScriptExecutor {
 public:
  TKindScriptExecutor(int32_t kind, std::string entryFormat, std::string params)
      : kind_(kind), entryFormat_(std::move(entryFormat)), params_(std::move(params)) {}
  int32_t GetRefNo() override;
  bool AcceptItem(TReferentItem* item) override;
  void AppendItemScript(TReferentItem* item, std::vector<std::string>& lines) override;
  std::string GetEntryName(TReferentItem* item) override;
  std::string GetEntryParams(TReferentItem*) override { return params_; }
  int32_t Kind() const { return kind_; }

 protected:
  int32_t kind_;
  std::string entryFormat_;
  std::string params_;
};

// Kinds 1 and 12 collect the children (149) of a form scheme that link to
// scripts of their kind; nothing assigns the form scheme in this program.
class TFormSchemeScriptExecutor : public TKindScriptExecutor {
 public:
  using TKindScriptExecutor::TKindScriptExecutor;
  int32_t GetRefNo() override;
  bool AcceptItem(TReferentItem* item) override;
  void AppendItemScript(TReferentItem* item, std::vector<std::string>& lines) override;
  int32_t FormScheme = 0;
};

class TValidOperationScriptExecutor : public TFormSchemeScriptExecutor {
 public:
  TValidOperationScriptExecutor();
};
class TBeforeCalcOrderScriptExecutor : public TFormSchemeScriptExecutor {
 public:
  TBeforeCalcOrderScriptExecutor();
};
class TVq7OperationsScriptExecutor : public TKindScriptExecutor {
 public:
  TVq7OperationsScriptExecutor();
};
class TVQ7RcptAnalysisScriptExecutor : public TKindScriptExecutor {
 public:
  TVQ7RcptAnalysisScriptExecutor();
};
class TInterfaceProcessCardScriptExecutor : public TKindScriptExecutor {
 public:
  TInterfaceProcessCardScriptExecutor();
  ~TInterfaceProcessCardScriptExecutor() override;
  // The reference-based answer; makes the card-information object when missing.
  bool CanRun() override;
  TVQCardInfo* CardInfo() const { return cardInfo_.get(); }

 private:
  std::unique_ptr<TVQCardInfo> cardInfo_;
};

// The scripts that MCR algorithms (98) link to, one entry per algorithm.
class TDeviceInputScriptExecutor : public TKindScriptExecutor {
 public:
  TDeviceInputScriptExecutor();
  int32_t GetRefNo() override;
  bool AcceptItem(TReferentItem* item) override;
  void AppendItemScript(TReferentItem* item, std::vector<std::string>& lines) override;
};

VQ_ENUM(TDiscountUsageMode, umAllow, umDeny, umAuto);

// What a usage-rule script decides.
class TUsageParameters : public TPersistent {
  VQ_OBJECT(TUsageParameters, TPersistent)
 public:
  TDiscountUsageMode FUsageMode = umAllow;
};
class TDiscountUsageParameters : public TUsageParameters {
  VQ_OBJECT(TDiscountUsageParameters, TUsageParameters)
};
class TAwardPenaltiesParameters : public TUsageParameters {
  VQ_OBJECT(TAwardPenaltiesParameters, TUsageParameters)
};

class TDiscountApplyRulesScriptExecutor : public TKindScriptExecutor {
 public:
  TDiscountApplyRulesScriptExecutor();
  bool AcceptItem(TReferentItem* item) override;
  virtual bool IsUsageRuleItem(TReferentItem* item);
  // 0, 1 or 2: fixed for idents 0 to 9, 1 when a run is not allowed, else
  // the script's UsageMode (allow 1, deny 0, auto 2; a failed run 0).
  virtual int RunUsageRule(int32_t ident, bool allowRun);

 protected:
  TDiscountApplyRulesScriptExecutor(int32_t kind, std::string entryFormat, std::string params)
      : TKindScriptExecutor(kind, std::move(entryFormat), std::move(params)) {}
  virtual TUsageParameters* NewParameters() { return new TDiscountUsageParameters; }
};

class TDiscountApplyRulesScriptExecutor_nogui : public TDiscountApplyRulesScriptExecutor {
 public:
  bool AcceptsNamespace(TCommonScriptsNamespace* ns) override { return !ns->IsGUINamespace(); }
};

class TAwardsPenaltiesRulesExecutor : public TDiscountApplyRulesScriptExecutor {
 public:
  TAwardsPenaltiesRulesExecutor();
  bool IsUsageRuleItem(TReferentItem* item) override;

 protected:
  TUsageParameters* NewParameters() override { return new TAwardPenaltiesParameters; }
};

// The fixed answer of usage-rule idents 1 to 9; -1 for the others.
int FixedUsageRuleResult(int32_t ident);

// The parameters of a receipt-analysis script.
class TXMLReceiptParameters : public TPersistent {
  VQ_OBJECT(TXMLReceiptParameters, TPersistent)
 public:
  std::string FReceiptXML;
  bool FDoTransfer = false;
  std::string FCardCode;
  bool FSilentMode = false;
};

class TXMLReceiptNameSpace : public TCommonScriptsNamespace {
 public:
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
};
TXMLReceiptNameSpace& XMLReceiptNameSpace();

// The shared executors, made on first request.
TValidOperationScriptExecutor& ValidOperationScriptExecutor();
TDeviceInputScriptExecutor& DeviceInputScriptExecutor();
TVq7OperationsScriptExecutor& Vq7OperationsScriptExecutor();
TInterfaceProcessCardScriptExecutor& InterfaceProcessCardScriptExecutor();
TDiscountApplyRulesScriptExecutor_nogui& DiscountApplyRulesScriptExecutor_nogui();
TAwardsPenaltiesRulesExecutor& AwardsPenaltiesRulesExecutor();
TVQ7RcptAnalysisScriptExecutor& VQ7RcptAnalysisScriptExecutor();
TBeforeCalcOrderScriptExecutor& BeforeCalcOrderScriptExecutor();

// The manager's executor map, one per script editor.
class TManagerScriptsExecutor {
 public:
  // The shared executor of the item's kind (its main parent's ident); raises
  // for other kinds and for an item without a script type.
  TReferenceBasedScriptExecutor& CommonScriptExecutorForItem(TReferentItem* item);
  void SelectItemExecutor(TReferentItem* item);
  void ItemProcedureHeader(TReferentItem* item, std::string& text);
  // Compiles the lines as the item's program and requires the item's entry
  // procedure among its procedures; runs nothing.
  bool CompileItemScript(TReferentItem* item, const std::vector<std::string>& lines);
  const std::vector<std::string>& ScriptMessages() const;

 private:
  TReferentItem* item_ = nullptr;
  TReferenceBasedScriptExecutor* executor_ = nullptr;
};

}  // namespace vq::script
