#include "script/refexecutor.h"

#include "core/system/errors.h"
#include "domain/staff/access.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq::script {

namespace {

tErrorDescr eCompileAllItems{
    .Code = 4133, .NoLastError = 1, .Format = "Unable to compile all items script in collection %d: %d errors (%s)"};

std::string CommaText(const std::vector<std::string>& lines) {
  TStringList list;
  for (const std::string& line : lines) list.Add(line);
  return list.CommaText();
}

}  // namespace

TReferenceBasedScriptExecutor::~TReferenceBasedScriptExecutor() {
  if (collection_) collection_->Notifications().RemoveAllOf(this);
}

bool TReferenceBasedScriptExecutor::NeedsRebuild() {
  return changed_ || targetChanged_ || !collection_ || collection_->GetDataVersion() != version_ ||
         TCommonScriptExecutor::NeedsRebuild();
}

std::string TReferenceBasedScriptExecutor::GetEntryParams(TReferentItem*) { return ""; }

std::string TReferenceBasedScriptExecutor::GetEntryName(TReferentItem* item) {
  return Format("Script%.d", {item->GetIdent()});
}

bool TReferenceBasedScriptExecutor::AcceptItem(TReferentItem* item) {
  if (target_) return item == target_;
  return item && IsItemUsable(item);
}

void TReferenceBasedScriptExecutor::AppendItemScript(TReferentItem*, std::vector<std::string>&) {
  throw EAssertionFailed("Can not extract script from unknown item", __FILE__, __LINE__);
}

std::string TReferenceBasedScriptExecutor::GetEntryHeader(TReferentItem* item) {
  return Format("procedure %s%s;", {GetEntryName(item), GetEntryParams(item)});
}

void TReferenceBasedScriptExecutor::SetTargetItem(TReferentItem* item) {
  if (item != target_) targetChanged_ = true;
  target_ = item;
}

void TReferenceBasedScriptExecutor::CollectionChanged(const TNotifyArgs&) { changed_ = true; }

void TReferenceBasedScriptExecutor::PrepareCollection() {
  if (!collection_) {
    collection_ = GetCollectionByRefNo(GetRefNo(), true, true);
    collection_->Notifications().Add(false, NotifyMethod<&TReferenceBasedScriptExecutor::CollectionChanged>(this));
  }
  items_.clear();
  entries_.clear();
  version_ = collection_->GetDataVersion();
}

void TReferenceBasedScriptExecutor::BuildScriptText(std::vector<std::string>& lines) {
  PrepareCollection();
  for (int32_t i = 0; i < collection_->GetCount(); ++i) {
    auto* item = collection_->Item(i);
    if (!AcceptItem(item)) continue;
    items_.push_back(item);
    lines.emplace_back("");
    lines.push_back(GetEntryHeader(item));
    AppendItemScript(item, lines);
    entries_.push_back(Format("%s=%s \"%s\"", {GetEntryName(item), item->GetClassCaption(), item->GetName()}));
  }
  changed_ = false;
  targetChanged_ = false;
}

bool TReferenceBasedScriptExecutor::CanRun() { return TCommonScriptExecutor::CanRun() && !items_.empty(); }

bool TReferenceBasedScriptExecutor::CompileForItem(TReferentItem* item) {
  SetTargetItem(nullptr);
  if (BeginCall()) return true;
  ProcessErrorDescr(eCompileAllItems, {GetRefNo(), int32_t(CompilerMessages().size()), CommaText(CompilerMessages())});
  SetTargetItem(item);
  if (BeginCall()) return true;
  throw Exception(Format(
      "Can not compile script for item '%s': %d errors (%s)",
      {item ? item->GetName() : std::string(), int32_t(CompilerMessages().size()), CommaText(CompilerMessages())}));
}

}  // namespace vq::script
