#include "refedit/tools/xmlexchangecmds.h"

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "domain/sync/xmlbasket.h"
#include "kernel/programcontext.h"
#include "refedit/tools/xmlexchangeform.h"
#include "refedit/wait/waitservices.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditreg.h"
#include "refload/refloader.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "ui/dialogs.h"

namespace vq {

namespace {

constexpr const char* kUnit = "refsEditXMLExchange";

TWaitWindowOptions ExchangeWaitOptions() {
  TWaitWindowOptions options;
  options.Count = 1;
  options.Avi = aviCopyFile;
  return options;
}

// The call's string results; the call's own failure raises.
std::vector<std::string> CallExchange(const TArrayOfConst& args) {
  TRPCResults results;
  RPCExecChecked(RefServerName, kRefXMLExchangeOP, args, results, kXMLExchangeTimeout);
  std::vector<std::string> values;
  for (const TVarRec& value : results) values.push_back(RPCArgToStr(value));
  return values;
}

void NotifyLoaded(TReferentCollection* c) { c->NotifyAfter(IllegalIdent, nullptr, 0, nullptr, 0, nCollectionLoaded); }

}  // namespace

std::string XMLExchangeSave(TXMLExchangeClassifier& basket) {
  std::string text;
  RunWithWaitWindow(
      [&] {
        const std::vector<std::string> values =
            CallExchange({TVarRec(std::string("save")), TVarRec(ObjectToNetString(basket.GetLeafLinks())),
                          TVarRec(ObjectToNetString(&basket))});
        if (values.size() != 1) AssertFailed("srvRefXMLExchangeSaveEm: illegal answer received from server", kUnit, 1);
        text = values.front();
      },
      std::string(), ExchangeWaitOptions());
  return text;
}

void XMLExchangeLoad(TObject* classifier, const std::string& fileText) {
  std::vector<std::string> values;
  RunWithWaitWindow(
      [&] {
        values = CallExchange({TVarRec(std::string("load")), TVarRec(fileText)});
        if (values.size() != 3) AssertFailed("srvRefXMLExchangeLoadEm: illegal answer received from server", kUnit, 2);
      },
      std::string(), ExchangeWaitOptions());
  RecreateXMLCollectionsHook();
  auto* basket = ObjectAs<TXMLExchangeClassifier>(classifier);
  if (basket == nullptr)
    AssertFailed(std::string("srvRefXMLExchangeLoadEm: illegal AAction.Classifier ") +
                     (classifier ? classifier->ClassName() : std::string("nil")),
                 kUnit, 3);
  NetStringToObject(*basket->GetLeafLinks(), values[0]);
  NetStringToObject(*basket, values[1]);
  basket->FindRoot();
  basket->LoadedSetId = values[2];
  NotifyLoaded(basket);
  NotifyLoaded(basket->GetLeafLinks());
}

std::string XMLExchangeCommit(TObject* classifier) {
  std::string answer;
  RunWithWaitWindow(
      [&] {
        auto* basket = ObjectAs<TXMLExchangeClassifier>(classifier);
        if (basket == nullptr) AssertFailed("srvRefXMLExchangeCommit: illegal AAction.Classifier", kUnit, 4);
        const std::vector<std::string> values =
            CallExchange({TVarRec(std::string("copy")), TVarRec(ObjectToNetString(basket->GetLeafLinks())),
                          TVarRec(ObjectToNetString(basket)), TVarRec(basket->LoadedSetId)});
        if (!values.empty()) answer = values.front();
      },
      std::string(), ExchangeWaitOptions());
  return answer;
}

std::string AskXMLExchangeFile(TUserDialogs& dialogs, bool save) {
  TFileChoice choice;
  choice.Save = save;
  return dialogs.ChooseFile(choice);
}

bool ConfirmXMLImport() { return QueryDlgEx(kXMLImportQuestion, mtConfirmation, {"&Yes", "&No"}, 1, 1) == 0; }

void RecreateXMLCollections() {
  // The connection's loaded items, asked before anything here goes.
  std::vector<std::string> content;
  RunWithWaitWindow([&] { content = CallExchange({TVarRec(std::string("read"))}); }, std::string(),
                    ExchangeWaitOptions());
  if (content.size() % 2 != 0) AssertFailed("RecreateXMLCollections: illegal answer received from server", kUnit, 6);
  FreeXMLCollections();
  CreateXMLCollections();
  LoadXMLCollections();
  for (std::size_t i = 0; i < content.size(); i += 2) FillXMLCollection(content[i], content[i + 1]);
  MarkXMLCollectionsExternal();
}

TfmRefsEditXMLExchange* OpenXMLExchangeWindow(TUserDialogs& dialogs) {
  return dynamic_cast<TfmRefsEditXMLExchange*>(
      OpenRefEditFormHook(RefEditFormClassOf<TfmRefsEditXMLExchange>(), dialogs));
}

TfmRefsEditXMLItemsImportStatus* OpenXMLImportStatusWindow(TUserDialogs& dialogs) {
  return dynamic_cast<TfmRefsEditXMLItemsImportStatus*>(
      OpenRefEditFormHook(RefEditFormClassOf<TfmRefsEditXMLItemsImportStatus>(), dialogs));
}

// --- the commands

namespace {

bool IsExchangeWindow(const TfmRefEdit* form) {
  return form != nullptr && form->FormClassName() == TfmRefsEditXMLExchange::kFormName;
}

// Both save commands on any item: the items go into the first exchange window.
class TReferentItemSaveItemToXML : public TRefEditActionCommon {
 public:
  explicit TReferentItemSaveItemToXML(bool withChilds) : withChilds_(withChilds) {}
  uint8_t Flags() const override { return 3; }
  std::vector<TClass> GetItemClasses() const override {
    return {TClassifierItem::StaticClass(), TReferentItem::StaticClass()};
  }
  std::string_view ActionClassName() const override {
    return withChilds_ ? "TReferentItemSaveItemWithChildsToXML" : "TReferentItemSaveItemToXML";
  }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint =
        Translate(withChilds_ ? "Save item(-s) with childs to XML file..." : "Save item(-s) to XML file...");
    info.Visible = !IsExchangeWindow(info.Owner);
    info.Enabled = info.Visible && !info.Items.empty();
  }
  void Execute(TRefEditActionInfo& info) override {
    TfmRefsEditXMLExchange* window = OpenXMLExchangeWindow(info.UserDialogs());
    if (window == nullptr) AssertFailed("TReferentItemSaveItemToXML: no XML exchange window", kUnit, 5);
    for (TReferentItem* item : info.Items) window->AddItem(item, withChilds_);
  }

 private:
  bool withChilds_;
};

class TrefsEditXMLExchangeSaveLoad : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 4; }
  bool SupportsForm(std::string_view formClassName) const override {
    return formClassName == TfmRefsEditXMLExchange::kFormName;
  }

 protected:
  static TXMLExchangeClassifier* BasketOf(const TRefEditActionInfo& info) {
    return info.Owner ? ObjectAs<TXMLExchangeClassifier>(info.Owner->Classifier()) : nullptr;
  }
  TStringList lines_;
};

class TRefsEditXMLExchangeSaveEm : public TrefsEditXMLExchangeSaveLoad {
 public:
  std::string_view ActionClassName() const override { return "TRefsEditXMLExchangeSaveEm"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint = Translate("Save XML File");
    TXMLExchangeClassifier* basket = BasketOf(info);
    info.Visible = true;
    info.Enabled = basket != nullptr && basket->LoadedSetId.empty();
  }
  void Execute(TRefEditActionInfo& info) override {
    TXMLExchangeClassifier* basket = BasketOf(info);
    if (basket == nullptr) return;
    const std::string file = AskXMLExchangeFile(info.UserDialogs(), true);
    if (file.empty()) return;
    lines_.SetText(XMLExchangeSave(*basket));
    lines_.SaveToFile(file);
  }
};

class TRefsEditXMLExchangeLoadEm : public TrefsEditXMLExchangeSaveLoad {
 public:
  std::string_view ActionClassName() const override { return "TRefsEditXMLExchangeLoadEm"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint = Translate("Load XML File");
    TXMLExchangeClassifier* basket = BasketOf(info);
    info.Visible = true;
    info.Enabled = basket != nullptr && basket->LoadedSetId.empty();
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Owner == nullptr) return;
    const std::string file = AskXMLExchangeFile(info.UserDialogs(), false);
    if (file.empty()) return;
    lines_.LoadFromFile(file);
    XMLExchangeLoad(info.Owner->Classifier(), lines_.Text());
  }
};

class TRefsEditXMLExchangeCommit : public TrefsEditXMLExchangeSaveLoad {
 public:
  std::string_view ActionClassName() const override { return "TRefsEditXMLExchangeCommit"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = info.Hint = Translate("Add items");
    TXMLExchangeClassifier* basket = BasketOf(info);
    info.Visible = true;
    info.Enabled = basket != nullptr && !basket->LoadedSetId.empty();
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Owner == nullptr || !ConfirmXMLImport()) return;
    answer_ = XMLExchangeCommit(info.Owner->Classifier());
    TfmRefsEditXMLItemsImportStatus* window = OpenXMLImportStatusWindow(info.UserDialogs());
    if (window == nullptr) return;
    TXMLItemsImportStatuses& statuses = window->Statuses();
    statuses.FreeAll();
    NetStringToObject(statuses, answer_);
    statuses.SetExternalSource(true);
    NotifyLoaded(&statuses);
  }

 private:
  std::string answer_;
};

}  // namespace

void RegisterXMLExchangeActions() {
  static TReferentItemSaveItemToXML save(false);
  static TReferentItemSaveItemToXML saveWithChilds(true);
  static TRefsEditXMLExchangeSaveEm saveFile;
  static TRefsEditXMLExchangeLoadEm loadFile;
  static TRefsEditXMLExchangeCommit commit;
  for (TRefEditActionCommon* action :
       std::initializer_list<TRefEditActionCommon*>{&save, &saveWithChilds, &saveFile, &loadFile, &commit})
    if (action->Index() < 0) action->Register();
}

}  // namespace vq
