#include "refedit/tools/sysinfo.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

#include "core/security/md5.h"
#include "core/text/localize.h"
#include "domain/halls/screenforms.h"
#include "domain/meta/reftables.h"
#include "domain/model/namedclassifier.h"
#include "domain/money/discounts.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "inspector/base/propaliases.h"
#include "kernel/programcontext.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "refs/items/domainhooks.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/messageform.h"
#include "ui/qtext.h"

namespace vq {

namespace {

constexpr int32_t kLastCheckedRefNo = 203;
constexpr int32_t kHiddenWarnGroup = 6;
constexpr int32_t kPrivAnalysisAtLogin = 102;
// Card codes are checked only for users who may read them (privilege
// numbers end at 255; the server answers codes to holders of this one).
constexpr int32_t kPrivCardCodeCheck = 92;

enum : int32_t { kGroupMissingLinks = 1, kGroupCardCodes, kGroupDiscountCodes, kGroupFormVersions, kGroupDeletedLinks };

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string name = Trim(text.substr(start, comma - start));
    if (!name.empty()) names.push_back(name);
    start = comma + 1;
  }
  return names;
}

void AddFinding(TWarnGroupResult& group, TReferentItem* item, TWarnFinding::TKind kind, const std::string& text) {
  group.Findings.push_back(
      {item->GetCollection() ? item->GetCollection()->GetRefID() : 0, item->GetIdent(), kind, text});
}

// IsItemDeleted with whether the class stores a status looked up once per
// class: the link checks ask it for every item and every target.
class TDeletedTest {
 public:
  bool operator()(TReferentItem* item) {
    if (item->ClassType() != class_) {
      class_ = item->ClassType();
      hasStatus_ = HasItemStatus(item);
    }
    return hasStatus_ && static_cast<TCustomNamedClassifierItem*>(item)->GetStatus() == rsDeleted;
  }

 private:
  TClass class_ = nullptr;
  bool hasStatus_ = false;
};

}  // namespace

std::string WarnStateImage(int state) {
  static const char* const kImages[] = {"TWARNGROUPUNKN", "TWARNGROUPOKAY", "TWARNGROUPWARN", "TWARNGROUPINFO",
                                        "TWARNGROUPERRR"};
  return state >= 1 && state <= 5 ? kImages[state - 1] : kImages[0];
}

void CheckLinks(bool deletedTargets, std::vector<TWarnFinding>& findings) {
  for (int32_t refNo = 0; refNo <= kLastCheckedRefNo; ++refNo) {
    TReferentCollection* c = CollectionByRefNo(refNo);
    if (c == nullptr || c->GetItemClass() == nullptr) continue;
    TRefLinkInfos infos;
    if (CollectLinksFromCollection(refNo, infos) == 0) continue;
    // The property is looked up once per item class, the target once per link.
    struct TLinkProp {
      std::string Name;
      TReferentCollection* Target;
      TClass Class = nullptr;
      const TPropInfo* Prop = nullptr;
    };
    std::vector<TLinkProp> props;
    for (const TRefLinkInfo& info : infos)
      for (const std::string& name : SplitNames(info.PropName)) props.push_back({name, CollectionByRefNo(info.RefNo)});
    TDeletedTest itemDeleted, targetDeleted;
    for (int32_t i = 0; i < c->GetCount(); ++i) {
      TReferentItem* item = c->Item(i);
      if (item == nullptr || itemDeleted(item)) continue;
      for (TLinkProp& p : props) {
        if (p.Class != item->ClassType()) {
          p.Class = item->ClassType();
          p.Prop = p.Class->FindProperty(p.Name);
        }
        const TPropInfo* prop = p.Prop;
        if (prop == nullptr || !IsOrdKind(prop->Kind)) continue;
        const int64_t value = GetOrdProp(item, prop);
        if (value == 0 || value == -1 || value == INT32_MIN) continue;
        TReferentItem* linked = p.Target ? p.Target->Find(static_cast<int32_t>(value)) : nullptr;
        bool fails = false;
        if (deletedTargets) {
          fails = linked != nullptr && targetDeleted(linked);
        } else {
          const bool allowed = (refNo == 43 && value >= -9 && value <= -1) || (refNo == 130 && value == 255);
          fails = linked == nullptr && !allowed;
        }
        if (fails) findings.push_back({refNo, item->GetIdent(), TWarnFinding::fkBrokenLink, p.Name});
      }
    }
  }
}

bool IsStandardCardCode(const std::string& code) {
  if (code.size() != 4 || code.front() == '9') return false;
  for (char ch : code)
    if (ch < '0' || ch > '9') return false;
  return true;
}

std::string DefaultEmployeeCardCode(TReferentItem* employee) {
  auto* e = ObjectAs<TEmployee>(static_cast<TObject*>(employee));
  return e ? e->GetCardCodeOrDefault("") : std::string();
}

void TSettingsAnalysis::CheckCardCodes(TWarnGroupResult& group) {
  bool anyEmployeeAlgorithm = false;
  if (TReferentCollection* algorithms = CollectionByRefNo(kMcrAlgorithmsRefNo)) {
    for (int32_t i = 0; i < algorithms->GetCount(); ++i) {
      auto* a = ObjectAs<TMcrAlgorithm>(static_cast<TObject*>(algorithms->Item(i)));
      if (a == nullptr || a->FObjType != mtEmployee || !a->GetActiveHierarchy()) continue;
      anyEmployeeAlgorithm = true;
      if (a->FOvalisPreset != pmOvalis) {
        group.State = wsInformation;
        return;
      }
    }
  }
  if (!UserHasPrivilege(kPrivCardCodeCheck)) {
    group.State = wsOkay;
    return;
  }
  if (!anyEmployeeAlgorithm) {
    group.Description = Translate("There is no MCR Algorithm with 'Employee' object type");
    group.State = wsError;
    return;
  }
  if (TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo))
    for (int32_t i = 0; i < employees->GetCount(); ++i) {
      TReferentItem* e = employees->Item(i);
      const std::string code = cardCode_(e);
      if (!code.empty() && !IsStandardCardCode(code)) AddFinding(group, e, TWarnFinding::fkBadCardCode, "");
    }
  group.State = group.Findings.empty() ? wsOkay : wsWarning;
}

void TSettingsAnalysis::Run() {
  groups_.clear();
  TReferentCollection* warnGroups = GetCollectionByRefNo(kWarnGroupsRefNo, true, false);
  for (int32_t i = 0; warnGroups != nullptr && i < warnGroups->GetCount(); ++i) {
    auto* g = ObjectAs<TWarnGroup>(static_cast<TObject*>(warnGroups->Item(i)));
    if (g == nullptr || g->GetIdent() == kHiddenWarnGroup) continue;
    TWarnGroupResult group{g->GetIdent(), g->GetName(), g->FWarnDesc, wsUnknown, {}};
    switch (g->GetIdent()) {
      case kGroupMissingLinks:
      case kGroupDeletedLinks:
        CheckLinks(g->GetIdent() == kGroupDeletedLinks, group.Findings);
        group.State = group.Findings.empty() ? wsOkay : wsError;
        break;
      case kGroupCardCodes:
        CheckCardCodes(group);
        break;
      case kGroupDiscountCodes:
        if (TReferentCollection* discounts = CollectionByRefNo(kDiscountsRefNo))
          for (int32_t k = 0; k < discounts->GetCount(); ++k)
            if (auto* d = ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(discounts->Item(k))))
              if (d->GetCode() >= 100)
                AddFinding(group, d, TWarnFinding::fkGeneric, "QLS does not support discount codes greater than 99");
        group.State = group.Findings.empty() ? wsOkay : wsWarning;
        break;
      case kGroupFormVersions:
        if (TReferentCollection* details = CollectionByRefNo(kFormDetailsRefNo))
          for (int32_t k = 0; k < details->GetCount(); ++k) {
            auto* d = ObjectAs<TVQ7FormDetail>(static_cast<TObject*>(details->Item(k)));
            if (d == nullptr || IsItemDeleted(d)) continue;
            TVQ7Form* form = d->GetFormClassItem();
            if (form == nullptr || d->FSrcVersion < form->FMinSrcVersion)
              AddFinding(
                  group, d, TWarnFinding::fkGeneric,
                  Format(Translate("Form Instance source version (%d) is less then required"), {d->FSrcVersion}));
          }
        group.State = group.Findings.empty() ? wsOkay : wsWarning;
        break;
      default:
        break;
    }
    groups_.push_back(std::move(group));
  }
}

const TWarnGroupResult* TSettingsAnalysis::Group(int32_t ident) const {
  for (const TWarnGroupResult& g : groups_)
    if (g.Ident == ident) return &g;
  return nullptr;
}

bool TSettingsAnalysis::HasFindings() const {
  for (const TWarnGroupResult& g : groups_)
    if (g.State >= wsWarning) return true;
  return false;
}

std::string TSettingsAnalysis::Explanation(const TWarnFinding& finding) {
  switch (finding.Kind) {
    case TWarnFinding::fkBrokenLink: {
      std::string caption = finding.Text;
      TReferentCollection* c = CollectionByRefNo(finding.RefNo);
      if (TReferentItem* item = c ? c->Find(finding.Ident) : nullptr) {
        TvqAliases aliases;
        LoadClassAliases(item, aliases);
        if (TvqPropItem* p = aliases.FindProp(finding.Text); p != nullptr && !p->Caption.empty()) caption = p->Caption;
      }
      return Format(Translate("This Item has illegal '%s' property value"), {caption});
    }
    case TWarnFinding::fkBadCardCode:
      return Translate("There is no MCR algorithm to identify this employee (not a standard card code)");
    default:
      return Translate(finding.Text);
  }
}

std::string TSettingsAnalysis::FindingsKey() const {
  std::string all;
  for (const TWarnGroupResult& group : Groups())
    for (const TWarnFinding& f : group.Findings)
      all += std::to_string(group.Ident) + ":" + std::to_string(f.RefNo) + ":" + std::to_string(f.Ident) + ":" +
             std::to_string(int(f.Kind)) + ":" + f.Text + "\n";
  TMD5Digest digest;
  MD5OfString(all, digest);
  return DigestToHex(digest);
}

bool ShiftKeyHeld() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); }

TfmSysInfo::TfmSysInfo(TSettingsAnalysis& analysis, QWidget* parent) : TvqUnicodeForm(parent), analysis_(analysis) {
  setObjectName("TfmSysInfo");
  SetCaption(Translate("Settings Information"));
  auto* layout = new QVBoxLayout(this);
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  layout->addWidget(tree_, 1);
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  layout->addWidget(description_);
  auto* bottom = new QHBoxLayout();
  onStart_ = new QCheckBox(Q(Translate("Analyze settings on start")), this);
  onStart_->setChecked(AnalyzeOnStartHook());
  bottom->addWidget(onStart_, 1);
  auto* close = new QPushButton(Q(Translate("Close")), this);
  bottom->addWidget(close);
  layout->addLayout(bottom);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(onStart_, &QCheckBox::toggled, this, [](bool on) { SetAnalyzeOnStartHook(on); });
  for (std::size_t g = 0; g < analysis.Groups().size(); ++g) {
    const TWarnGroupResult& group = analysis.Groups()[g];
    // The group's caption; its state shows as the state's picture.
    auto* node = new QTreeWidgetItem(tree_, QStringList{Q(group.Name)});
    if (const int image = ToolImageIndexHook(WarnStateImage(group.State)); image >= 0)
      if (const QImage picture = ToolImageHook(image); !picture.isNull())
        node->setIcon(0, QIcon(QPixmap::fromImage(picture)));
    node->setData(0, Qt::UserRole, int(g));
    node->setData(0, Qt::UserRole + 1, -1);
    for (std::size_t f = 0; f < group.Findings.size(); ++f) {
      const TWarnFinding& finding = group.Findings[f];
      auto* leaf = new QTreeWidgetItem(node, QStringList{Q(GetRefItemCaption(finding.RefNo, finding.Ident, false))});
      leaf->setData(0, Qt::UserRole, int(g));
      leaf->setData(0, Qt::UserRole + 1, int(f));
    }
  }
  tree_->expandAll();
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { description_->setText(Q(Description())); });
  description_->setText(Q(Description()));
  resize(560, 480);
}

std::string TfmSysInfo::Description() const {
  QTreeWidgetItem* current = tree_->currentItem();
  if (current == nullptr) return Translate("Please, select item to view description");
  const TWarnGroupResult& group = analysis_.Groups()[size_t(current->data(0, Qt::UserRole).toInt())];
  const int finding = current->data(0, Qt::UserRole + 1).toInt();
  return finding < 0 ? group.Description : TSettingsAnalysis::Explanation(group.Findings[size_t(finding)]);
}

void ShowSysInfo(TfmSysInfo& form) { ExecModal(form, false); }

bool RunSettingsAnalysis(TUserDialogs& dialogs, bool forced) {
  FetchSettingsFilesHook();
  if (!forced && !AnalyzeOnStartHook()) return false;
  TSettingsAnalysis analysis;
  analysis.Run();
  if (!forced && !analysis.HasFindings()) return false;
  const std::string key = analysis.FindingsKey();
  if (!forced && key == ProgramSettings().Value(kShownFindingsSetting)) return false;
  if (!forced) ProgramSettings().SetValue(kShownFindingsSetting, key);
  TfmSysInfo form(analysis);
  dialogs.RunModal(&ShowSysInfo, form);
  return true;
}

bool SettingsAnalysisAtLogin(TUserDialogs& dialogs) {
  if (!UserHasPrivilege(kPrivAnalysisAtLogin) || ShiftHeldHook()) return false;
  return RunSettingsAnalysis(dialogs, false);
}

}  // namespace vq
