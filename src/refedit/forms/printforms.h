// The editors of printing: documents with their layouts and report cubes,
// and printing schemes with their view groups and details. GUI thread only.
#pragma once

#include <string_view>

#include "refedit/window/refeditreg.h"

namespace vq {

class TReferentItem;
class TMaket;
class TMaketSchemeDetail;

// The tab of the printing-schemes editor that lists document view groups
// (its Tag); the schemes' own tab keeps 0.
inline constexpr int kDocumentViewGroupsTab = 1;

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindPrintEditorForm(std::string_view name);

// A detail made for a layout takes the layout's names and the printer
// purposes its document asks for: main 3 and reserve 1, then main 2 for
// document 2, main 1 for a fiscal one, or 6 and 0 when its base document
// is 31. The base document is looked up: a missing one raises the look-up
// error and the detail stays incomplete.
void FillDetailFromLayout(TMaketSchemeDetail& detail, TMaket& layout);

// The largest version among the active layouts under owner (0 without).
int32_t LargestActiveLayoutVersion(TReferentItem* owner);

}  // namespace vq
