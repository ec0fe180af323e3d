#include "shell/frame/userinfo.h"

#include "core/text/datalangs.h"
#include "domain/model/itemsof.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerhooks.h"
#include "shell/frame/shellhooks.h"
#include "shell/menus/refeditmessages.h"
#include "ui/languageevent.h"

namespace vq {

namespace {

// The collection the binding was made on and its number, to withdraw it
// from the same one while it lives.
TReferentCollection* gBoundCollection = nullptr;
int32_t gBoundRefNo = 0;

void UserItemChanged(void*, const TNotifyArgs& args) {
  if (args.Origin >= 2 || args.Ident != CurrentManUser().FIdent) return;
  if (args.ChangeType != nUpdated && args.ChangeType != nParentChanged && args.ChangeType != nAddedAsChild) return;
  // The change itself stands: a refresh that fails is shown, not raised into it.
  try {
    RefreshCurrentUserInfo();
  } catch (...) {
    ReportShellError(std::current_exception());
  }
}

TRefNotifyProc UserItemProc() {
  TRefNotifyProc proc;
  proc.Code = &UserItemChanged;
  proc.Object = &CurrentManUser();
  return proc;
}

}  // namespace

void ApplyUserDataLanguage() {
  // The data charset follows by itself: it is the one of the language in use.
  if (const TEmployee* employee = RefItemOf<TEmployee>(kEmployeesRefNo, CurrentManUser().FIdent))
    SetAltLanguageActive(employee->GetDBAltLang(), 0);
}

void RefreshCurrentUserInfo() {
  ApplyUserDataLanguage();
  PostToEveryForm(kMsgAltLanguageSwitched);
  RefreshUserInfo(ShellState().ServerName, CurrentManUser());
  // The menu's rights are the record's: the frame applies them again.
  PostToMainFrame(kMsgMenuState);
}

void BindCurrentUserRecord() {
  UnbindCurrentUserRecord();
  TReferentCollection* c = CollectionByRefNo(CurrentManUser().FRefNo);
  if (c == nullptr) return;
  c->Notifications().AddToList(kNotifySync, UserItemProc());
  gBoundCollection = c;
  gBoundRefNo = CurrentManUser().FRefNo;
}

void UnbindCurrentUserRecord() {
  TReferentCollection* c = gBoundCollection;
  gBoundCollection = nullptr;
  // Only while that collection still lives.
  if (c != nullptr && CollectionByRefNo(gBoundRefNo) == c)
    c->Notifications().RemoveFromList(kNotifySync, UserItemProc());
}

}  // namespace vq
