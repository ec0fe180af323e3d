#include "inspector/base/propsgroupview.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QVBoxLayout>
#include <mutex>

#include "core/text/localize.h"
#include "core/values/vqclass.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "refload/propgroups.h"
#include "refs/items/referent.h"

namespace vq {

struct TPropsGroupPattern::TCode {
  pcre2_code* Code = nullptr;
};

TPropsGroupPattern::TPropsGroupPattern(const std::string& expression) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                                   PCRE2_CASELESS | PCRE2_UTF, &error, &offset, nullptr);
  if (code != nullptr) code_ = new TCode{code};
}

TPropsGroupPattern::~TPropsGroupPattern() {
  if (code_ != nullptr) pcre2_code_free(code_->Code);
  delete code_;
}

bool TPropsGroupPattern::Matches(const std::string& name) const {
  if (code_ == nullptr) return true;
  std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context*)> context(pcre2_match_context_create(nullptr),
                                                                               &pcre2_match_context_free);
  pcre2_set_match_limit(context.get(), 100000);
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create_from_pattern(code_->Code, nullptr), &pcre2_match_data_free);
  // A match that runs out of its limit counts as no match.
  return pcre2_match(code_->Code, reinterpret_cast<PCRE2_SPTR>(name.data()), name.size(), 0, 0, data.get(),
                     context.get()) >= 0;
}

TPropFormViewPropsGroupModel::TPropFormViewPropsGroupModel(const std::vector<TObject*>& objects,
                                                           const std::string& expression, TUserDialogs& dialogs)
    : Inspector(dialogs), pattern_(expression) {
  Inspector.OnFilterProperty = [this](const TPropInfo* prop) { return prop && pattern_.Matches(prop->Name); };
  Inspector.OnPropertyChanged = [this](TvqModifiedMode) { Modified = true; };
  Inspector.SetInspectedObjects(objects);
  for (TvqInspectorRow* row : Inspector.Rows()) row->Expanded = true;
}

TPropFormViewPropsGroup::TPropFormViewPropsGroup(TPropFormViewPropsGroupModel& model, QWidget* parent)
    : QDialog(parent) {
  setObjectName("PropFormViewPropsGroup");
  setWindowTitle(QString::fromStdString(Translate("Properties")));
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QWidget(this);
  panel->setObjectName("pnlOI");
  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(0, 0, 0, 0);
  auto* inspector = new tvqObjectInspector(model.Inspector, panel);
  inspector->setObjectName("oiInsp");
  inner->addWidget(inspector);
  layout->addWidget(panel);
  resize(420, 360);
}

bool DefaultShowPropsGroupForm(TPropFormViewPropsGroupModel& model) {
  TPropFormViewPropsGroup form(model);
  form.exec();
  return model.Modified;
}

bool TPropEditViewPropsGroup::GetAttribute(int attribute) {
  if (attribute == paDialog) return PropCount != 0;
  return TvqStringProperty::GetAttribute(attribute);
}

void TPropEditViewPropsGroup::GetValueText(std::string& text) { text = Translate("[Double-Click to Open]"); }

std::string TPropEditViewPropsGroup::GroupExpression() {
  return GetPropInfo() ? TPropsAsGroupPropEnumerator::GroupExpression(GetPropInfo()->Index) : std::string();
}

void TPropEditViewPropsGroup::ButtonClick(TEditInfo&) {
  std::vector<TObject*> objects;
  for (int i = 0; i < PropCount; ++i) objects.push_back(GetComponent(i));
  TPropFormViewPropsGroupModel model(objects, GroupExpression(), Dialogs());
  if (!Dialogs().RunModal(&DefaultShowPropsGroupForm, model)) RaisePropertyUnchanged();
}

void RegisterPropsGroupViewEditor() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterPropertyEditor(VQ_TYPEINFO(TViewPropsGroupString), TReferentItem::StaticClass(), "",
                           TPropEditViewPropsGroup::StaticEditorClass());
    RegisterEditPropertiesMapper(TPropEditViewPropsGroup::StaticEditorClass(), TvqButtonEditProperties());
  });
}

}  // namespace vq
