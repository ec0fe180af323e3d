// The logged-in user of the manager station: ident, role, names, password
// and the privilege and right numbers the server granted. The login fills the
// one current record; the access checks read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/values/longset.h"
#include "core/values/vqclass.h"
#include "rtl/classes.h"

namespace vq {

class TManUserInfo : public TPersistent {
  VQ_OBJECT(TManUserInfo, TPersistent)

 public:
  TManUserInfo();
  ~TManUserInfo() override;

  // From another TManUserInfo: every field, the password cut to 50
  // characters; any other source is refused by the inherited assignment.
  void Assign(TPersistent* source) override;
  virtual void SetRefNo(int32_t value) { FRefNo = value; }
  // The setters copy the given set's content.
  void SetPrivileges(TLongSet256* value) { FPrivileges->Assign(value); }
  void SetReports(TLongSet2040* value) { FReports->Assign(value); }
  void SetRights(TLongSet2040* value) { FRights->Assign(value); }
  TLongSet256* GetPrivileges() const { return FPrivileges.get(); }
  TLongSet2040* GetReports() const { return FReports.get(); }
  TLongSet2040* GetRights() const { return FRights.get(); }
  // AltName while the alternative data language is active, else Name.
  std::string GetDisplayName() const;

  int32_t FIdent = 0;
  int32_t FRefNo = 0;
  int32_t FRole = 0;
  std::string FName;
  std::string FAltName;
  String50 FPassword;
  uint8_t FUserFlags = 0;

 private:
  std::unique_ptr<TLongSet256> FPrivileges;
  std::unique_ptr<TLongSet2040> FReports;
  std::unique_ptr<TLongSet2040> FRights;
};

// The current user's record; it lives as long as the program.
TManUserInfo& CurrentManUser();

}  // namespace vq
