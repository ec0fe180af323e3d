// The reference server's change history and its private store. Every commit
// a client makes records, for each written or deleted item, who changed it,
// when, and the old and new values of the properties its class info logs;
// the rows go into the commit's own database transaction, so a refused
// commit leaves no history. An item that leaves a parent or comes under one
// gets a "Deleted From Parent" or "Added As Child" change whose entry names
// the parent (classifier number, parent ident); a move in a sequence gets a
// "Priority Changed" change with its order links (":<property>" the
// previous item, "<property>:" the next one, by ident). "RefGetItemHistory" serves an item's history to
// users who may read its collection. The same commit path refuses a role
// that would get a privilege the committing user lacks.
//
// The store is a second SQLite file attached to the references database
// (schema PRIV): it shares the commit's transaction but is never published
// to the stations' copies. It also keeps the employees' card codes and the
// identifiers of their system accounts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

class TObject;
class TReferentItem;
class THistoryEntries;
struct tErrorDescr;

inline constexpr const char* kPrivateDatabaseName = "vq7private.sqlite";

// 610 naming the user and the privilege a role would get, or one the role
// holds that its writer lacks.
extern tErrorDescr eGrantWithoutPrivilege;
extern tErrorDescr eRoleAboveCaller;

// Attaches (creating when missing) the private store of dataFolder to the
// open references database, installs the commit's history and grant checks
// and registers "RefGetItemHistory".
void StartItemHistory(const std::string& dataFolder);

// At the end of a commit, before the database commits (undone false): the
// commit's history rows go into its transaction; after a refused commit was
// undone (true) they are dropped.
void KeepItemHistory(bool undone);

// The history rows of a commit without a database transaction of its own
// (of the file-kept collections only) go into the server's commit log with
// the commit's record instead, and into the store later, in one transaction
// for many commits. Each row keeps the number it is given here, so that
// storing it again (a log replayed after a crash) changes nothing.

// The running commit's rows, taken for the log; empty when it has none.
std::string TakeItemHistory();
// Rows the log now holds, queued for the store.
void QueueItemHistory(std::string rows);
// The queued rows into the store, in a transaction of their own; false when
// none were queued or a transaction is open (they wait then). A failure
// raises and keeps them queued.
bool FlushItemHistory();
// How many commits' rows are queued.
std::size_t ItemHistoryBacklog();
// Rows from the log into the store, inside the caller's transaction; rows it
// holds already stay as they are.
void WriteItemHistory(std::string_view rows);
// The file of the private store in dataFolder.
std::string ItemHistoryStoreFile(const std::string& dataFolder);

// The entries a change of item from before to after records: one per
// logged property whose value differs, in published order, numbered from 1.
// before null: the item is new, every logged property that is not empty
// counts. Passwords and the item's protected properties never appear; the
// values of properties whose logged values the class info hides are left
// empty.
void DiffLoggedProperties(TReferentItem* item, TObject* before, TObject* after, THistoryEntries& entries);

}  // namespace vq
