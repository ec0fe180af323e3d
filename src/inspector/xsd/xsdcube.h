// A value chosen from a cube of the warehouse system (vqeditor:type
// vqLinkToCube): the cube's rows arrive as a table through a hook (the
// reporting layer loads them from the reference server), are grouped by ID
// and formatted into the offered texts; the parameter keeps the RID of the
// chosen one. GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "inspector/editors/stdeditors.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

// The table of cube values: field names, then rows of texts by upper-case
// field name, in table order.
struct TCubeValuesTable {
  std::vector<std::string> FieldNames;
  std::vector<std::map<std::string, std::string>> Rows;
};

// Loads the values of a cube for a LinkConfig GUID; raises on failure. The
// default answers that the cube tables are not available yet.
TCubeValuesTable DefaultLoadCubeValues(int32_t cubeIdent, const std::string& connection);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<TCubeValuesTable(int32_t cubeIdent, const std::string& connection)> LoadCubeValuesHook{
    &DefaultLoadCubeValues};
// Its default only logs.
inline const TRequiredHook kLoadCubeValuesRequired{"LoadCubeValuesHook", LoadCubeValuesHook,
                                                   TRequiredOf::AttendedPrograms};

// Whether text is a GUID ({8-4-4-4-12} hexadecimal, braces optional).
bool IsGUIDText(const std::string& text);

class TXSDvqLinkToCubeItemEditor : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TXSDvqLinkToCubeItemEditor, TvqPropertyEditor);
  struct TOffered {
    std::string Text, RID;
  };
  bool GetAttribute(int attribute) override;
  TTypeKind GetPropKind() override { return tkLString; }
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
  void SiblingChanged(TvqPropertyEditor* editor) override;
  // Reads the LinkConfig GUID and the cube attributes (once).
  void PrepareCubeEditor();
  void LoadCubeValues();
  const std::vector<TOffered>& Offered();

  std::string LinkConfig;
  int32_t CubeIdent = 0;
  std::string FilterField, ValueFormat;
  std::vector<std::string> Accepted;

 private:
  std::vector<TOffered> offered_;
  bool prepared_ = false;
  bool loaded_ = false;
};

class TXSDvqLinkToCubeEditor : public TXSDvqLinkToCubeItemEditor {
  VQ_PROPERTY_EDITOR(TXSDvqLinkToCubeEditor, TXSDvqLinkToCubeItemEditor);
};

void RegisterXsdCubeEditor();

}  // namespace vq
