// The logged-in user's record follows the user's item while the manager
// runs: a change another manager makes to it (roles, rights, data language)
// has the record read again from the server and the program follow it,
// without a new login. GUI thread only.
#pragma once

namespace vq {

// The alternative data language on or off as the current user's employee
// item (its DBLang) says; nothing when the item is not loaded.
void ApplyUserDataLanguage();

// The user-info refresh: ApplyUserDataLanguage, message 9780 to every form,
// the record read again from the server ("RefGetManUserInfo", which raises
// when it fails) and the main frame's menu rights applied to it.
void RefreshCurrentUserInfo();

// Binds the current record to the synchronised after-change list of the
// collection that holds the user's item (the record's RefNo), withdrawing an
// earlier binding first: an update of the user's own item, its move to
// another parent or its addition as a child (stages 0 and 1) refreshes the
// record. Nothing without such a collection.
void BindCurrentUserRecord();
// Withdraws the binding (the collections are about to go).
void UnbindCurrentUserRecord();

}  // namespace vq
