// The set editors of who may do what: a role's operation rights (an
// operation with the operations it contains), its rights (those no
// restaurant uses as its right level), its report rights (each switch needs
// the update privilege of the access rights) and its report servers, plus
// the plain set rows of stations, function keys and report servers. The
// privileges' editor lives with the long-set editor it extends.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inspector/editors/longsetedit.h"

namespace vq {

class TRole;

// Operations (collection 73 with its operations, 74) by their FRight bit.
// Only access-controlled operations are elements; switching one on switches
// on every active operation that contains it, switching it off switches off
// what it contains, both transitively.
class TRoleOpRightsEdit : public TLongSetProperty {
  VQ_PROPERTY_EDITOR(TRoleOpRightsEdit, TLongSetProperty);
  std::string GetRefFieldName() override { return "FRight"; }
  bool LongSetSuitableItem(TReferentItem* item, bool listing) override;
  void BeforeBitChange(TReferentItem* element, TLongSet* set, bool on) override;
  // "[class] name:" and the description; "[name]" for an operation class.
  std::string GetCurrentHelp(TReferentItem* item) override;
  bool HasOwnHelp() override { return true; }
  // The operations a switch of operation to on changes besides it, in the
  // order found; raises when a contained operation is missing.
  static std::vector<TReferentItem*> Propagation(TReferentItem* operation, bool on);
};

// Access rights (collection 130): every bit needs the update privilege of collection 130.
class TObjectRightsEdit : public TLongSetProperty {
  VQ_PROPERTY_EDITOR(TObjectRightsEdit, TLongSetProperty);
  void BeforeBitChange(TReferentItem* element, TLongSet* set, bool on) override;
};

// Rights (collection 4 with the rights, 5): roles of restaurant 2 change
// every right, other roles those no restaurant holds as its RightLvl; a new
// role changes none.
class TRightsEdit : public TLongSetProperty {
  VQ_PROPERTY_EDITOR(TRightsEdit, TLongSetProperty);
  bool CanChangeItem(TReferentItem* item) override;
};

// A role's report servers (collection 152) shown as a set: the editor keeps
// a set that mirrors the role's list and writes each change back to it.
// One role at a time.
class TRoleReportServersProperty : public TLongSetProperty {
  VQ_PROPERTY_EDITOR_CLASS(TRoleReportServersProperty, TLongSetProperty);
  TRoleReportServersProperty(TObject* owner, int count, TvqPropertyEditor* parent);
  ~TRoleReportServersProperty() override;
  bool GetAttribute(int attribute) override;
  int32_t GetElementRefNo() override;
  TLongSet* GetLongSetAt(int index) override;
  void ValueChanged(TReferentItem* element, TLongSet* set) override;
  void internalSetValue(const std::string& value) override;
  void Edit(bool readOnly) override;

 private:
  TRole* RoleAt(int index);
  // The role's list takes the mirror's members.
  void WriteBack();
  std::unique_ptr<TLongSet> mirror_;
  TRole* mirroredRole_ = nullptr;
};

// The long-set editor classes by the names the link rows give them; null for an unknown name.
TvqPropertyEditorClass LongSetEditorByName(const std::string& name);

// Binds the rows above, the privileges and the plain set rows; idempotent.
void RegisterRightsEditors();

}  // namespace vq
