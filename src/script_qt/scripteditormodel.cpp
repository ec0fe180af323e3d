#include "script_qt/scripteditormodel.h"

#include "core/text/localize.h"
#include "domain/periphery/scripts.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"

namespace vq {

TCommonScriptEditorModel::TCommonScriptEditorModel(TVQ7PasScript* item) : item_(item) {
  executor_.ItemProcedureHeader(item, header_);
  lines_.push_back(header_);
  TStringList* body = item->GetSomeScript();
  for (int i = 0; body != nullptr && i < body->Count(); ++i) lines_.push_back(body->Get(i));
}

std::string TCommonScriptEditorModel::Caption() const {
  TCustomNamedClassifierItem* type = item_->GetMainParent();
  return Format(Translate("Script %s (%s)"), {item_->GetName(), type != nullptr ? type->GetName() : std::string()});
}

bool TCommonScriptEditorModel::SetLines(std::vector<std::string> lines) {
  const bool headerDeleted =
      !lines.empty() && lines.size() + 1 == lines_.size() && std::equal(lines.begin(), lines.end(), lines_.begin() + 1);
  bool changed = false;
  if (lines.empty() || headerDeleted) {
    lines.insert(lines.begin(), header_);
    changed = true;
  } else if (lines.front() != header_) {
    lines.front() = header_;
    changed = true;
  }
  lines_ = std::move(lines);
  return changed;
}

int TCommonScriptEditorModel::EnterOnHeader() {
  if (lines_.size() == 1) lines_.emplace_back();
  return 1;
}

bool TCommonScriptEditorModel::Compile() {
  messages_.clear();
  if (executor_.CompileItemScript(item_, lines_)) return true;
  for (const std::string& message : executor_.ScriptMessages()) messages_.push_back("[ERROR] " + message);
  return false;
}

bool TCommonScriptEditorModel::Accept() {
  if (!Compile()) return false;
  TStringList body;
  for (size_t i = 1; i < lines_.size(); ++i) body.Add(lines_[i]);
  item_->SetSomeScript(&body);
  return true;
}

}  // namespace vq
