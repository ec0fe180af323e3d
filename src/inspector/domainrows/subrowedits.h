// Rows that build their own sub-rows: the colours a colour scheme gives the
// children of a colour mapping, the printer a logical printer sends each
// category of its classification to, and the cash groups whose data a
// report server does not take, per restaurant. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "inspector/base/propedit.h"
#include "inspector/links/linkprop.h"

namespace vq {

class TReferentItem;
class TVQ7ColorMapping;
class TVQ7Device;
class TCashGroup;
class TVQReportServer;

// The colour an entry without a colour shows: 1FFFFFFF hex.
inline constexpr int32_t kNoMappedColour = 536870911;

// One colour mapping of a colour scheme (the row's index is the mapping):
// "Total Colors: %d", one sub-row per child mapping.
class TColorMappingAssignmentEdit : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TColorMappingAssignmentEdit, TvqPropertyEditor);
  bool HasAttribute(int attribute) override;
  bool HasVolatileSubProperties() override { return true; }
  void GetValueText(std::string& text) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  TVQ7ColorMapping* Mapping();
};

// The colour the first scheme gives one child mapping, in decimal; a typed
// number is stored into the scheme's entry (made when missing).
class TColorMappingAssignmentSubEdit : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR_CLASS(TColorMappingAssignmentSubEdit, TvqPropertyEditor);
  TColorMappingAssignmentSubEdit(TObject* owner, int count, TvqPropertyEditor* parent,
                                 TVQ7ColorMapping* child = nullptr);
  bool HasAttribute(int attribute) override;
  void GetName(std::string& name) override;
  void GetValueText(std::string& text) override;
  void internalSetValue(const std::string& value) override;
  bool AllEqual() override;

 private:
  int32_t ColourAt(int index);
  TVQ7ColorMapping* child_;
};

// A device's classification (printers) or category (scales); a printer
// gets one sub-row per category with the printer the category goes to.
class TLogicalPrinterClasificationEdit : public TRefProperty {
  VQ_PROPERTY_EDITOR(TLogicalPrinterClasificationEdit, TRefProperty);
  int32_t GetRefName() override;
  bool HasAttribute(int attribute) override;
  bool HasVolatileSubProperties() override { return true; }
  bool SuitableItem(const TSuitableItemInfo& info) override;
  // The device's category list is cleared before the link changes.
  void SetRefValue(int32_t value) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
};

// The printer one category goes to (0: none); choosing 0 removes the entry.
class TLogicalPrinterClassificationSubEdit : public TRefProperty {
  VQ_PROPERTY_EDITOR_CLASS(TLogicalPrinterClassificationSubEdit, TRefProperty);
  TLogicalPrinterClassificationSubEdit(TObject* owner, int count, TvqPropertyEditor* parent,
                                       TReferentItem* category = nullptr);
  int32_t GetRefName() override;
  bool HasAttribute(int attribute) override;
  void GetName(std::string& name) override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  int32_t GetValueAt(int index) override;
  void SetRefValue(int32_t value) override;

 private:
  TVQ7Device* Device();
  TReferentItem* category_;
};

// One restaurant of a report server (the row's index): its cash groups as
// sub-rows.
class TReportServerRestDataBansProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR(TReportServerRestDataBansProperty, TvqPropertyEditor);
  bool HasAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  TVQReportServer* Server();
};

// Whether the server's link to one cash group exists, "False" or "True".
class TReportServerServDataBansProperty : public TvqPropertyEditor {
  VQ_PROPERTY_EDITOR_CLASS(TReportServerServDataBansProperty, TvqPropertyEditor);
  TReportServerServDataBansProperty(TObject* owner, int count, TvqPropertyEditor* parent,
                                    TCashGroup* cashGroup = nullptr);
  bool HasAttribute(int attribute) override;
  void GetName(std::string& name) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;

 private:
  TVQReportServer* Server();
  TCashGroup* cashGroup_;
};

void RegisterSubRowEditors();

}  // namespace vq
