#include "refedit/commands/itemcommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>

#include <algorithm>
#include <vector>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "refedit/window/refeditreg.h"
#include "refs/items/classif.h"
#include "refs/items/referent.h"

namespace vq {

std::string ItemPathText(TClassifier* classifier, TReferentItem* item) {
  std::vector<TReferentItem*> path;
  // The walk stops at the root, or at an item already on the path should a
  // damaged tree lead round in a circle.
  for (TReferentItem* at = item; at != nullptr && std::find(path.begin(), path.end(), at) == path.end();
       at = classifier != nullptr ? classifier->GetParentItem(at) : nullptr)
    path.push_back(at);
  std::string text;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!text.empty()) text += " - ";
    text += "[" + (*it)->GetCaption(false) + "]";
  }
  return text;
}

namespace {

class TReferentItemCopyPathToMeAction : public TRefEditActionCommon {
 public:
  uint8_t Flags() const override { return 11; }
  std::vector<TClass> GetItemClasses() const override { return {TReferentItem::StaticClass()}; }
  std::string_view ActionClassName() const override { return "TReferentItemCopyPathToMeAction"; }
  void UpdateInfo(TRefEditActionInfo& info) override {
    info.Caption = Translate("Copy path to &clipboard");
    info.Hint = Translate("Copy path to clipboard");
    info.Enabled = info.Items.size() == 1;
  }
  void Execute(TRefEditActionInfo& info) override {
    if (info.Items.size() != 1) return;
    const std::string text = ItemPathText(info.Classifier, info.Items.front());
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    info.UserDialogs().ShowMessage(TMessageKind::Information, Translate("Copied to clipboard:") + "\n\n" + text);
  }
};

}  // namespace

void RegisterCopyPathAction() {
  static TReferentItemCopyPathToMeAction action;
  if (action.Index() < 0) action.Register();
}

}  // namespace vq
