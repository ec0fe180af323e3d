// A device's interface module per cash group: for each restaurant a row
// "[%d items]" with one sub-row per usable cash group of the restaurant,
// choosing among the interface modules configured for that cash group.
#pragma once

#include <string>

#include "inspector/base/propedit.h"

namespace vq {

class TWModDescList;

inline constexpr int32_t kInterfaceModuleKind = 2120;

// The module list the rows read; the default is the process-wide list,
// loaded on first use.
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<TWModDescList*()> InterfaceModuleListHook{[]() -> TWModDescList* { return nullptr; }};

// A restaurant's row: its property index is the restaurant.
class TInterfaceDLLEditor : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TInterfaceDLLEditor, TvqPropertyEditor);
  void GetValue(std::string& value) override;
  bool GetAttribute(int attribute) override;
  void GetExtraProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
};

class TInterfaceDLLSubEditor : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR_CLASS(TInterfaceDLLSubEditor, TvqPropertyEditor);
  TInterfaceDLLSubEditor(TObject* owner, int count, TvqPropertyEditor* parent)
      : TvqPropertyEditor(owner, count, parent) {}
  TInterfaceDLLSubEditor(TObject* owner, TInterfaceDLLEditor* parent, int32_t cashGroup);

  void GetName(std::string& name) override { name = SubName; }
  bool GetAttribute(int attribute) override { return attribute == paValueList || attribute == paSortList; }
  void GetValue(std::string& value) override;
  void GetValues(const TvqGetValueProc& proc) override;
  // "name #n" binds instance n - 1 of that module; an empty text unbinds.
  void internalSetValue(const std::string& value) override;

  std::string SubName;
  int32_t CashGroupIdent = 0;
};

}  // namespace vq
