// The fragment filter of the object grid: a "like" condition with the typed
// text between two percent wildcards, set on an "and" root in place of the
// column's other conditions, and the small dialog that asks for the text.
//
// GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "inspector/grid/objgrid.h"
#include "rtl/hook.h"

namespace vq {

// Asks for the fragment: the column caption and the text to start with; true
// with the typed text when confirmed. Runs TfmFilterLike, a modal window of
// the program's dialogs.
bool RunLikeFilterDialog(const std::string& columnCaption, std::string& fragment);

// Cell settings that filter with "like": text cells (not check boxes, numbers, dates).
bool SupportsLikeFilter(TvqEditPropertiesClass properties, TvqGridValueType valueType);
// The text of the column's first condition whose value is text, without one
// leading and one trailing "%"; empty when there is none.
std::string LikeFilterFragment(const TvqFilterCriteria& criteria, const TvqPropertyColumn* column);
// The root becomes "and", the column's conditions go, and one "like"
// condition "%" + fragment + "%" is added.
void SetLikeFilterCondition(TvqFilterCriteria& criteria, TvqPropertyColumn* column, const std::string& fragment);
// The whole step: asks dialogs through RunLikeFilterDialog and sets the condition;
// false (criteria untouched) when cancelled or the column has no like support.
bool ShowLikeFilter(TUserDialogs& dialogs, TvqFilterCriteria& criteria, TvqPropertyColumn* column,
                    const std::string& columnCaption);
// SQL "like" without regard to ASCII case: "%" any run, "_" one character.
bool LikeMatches(std::string_view text, std::string_view pattern);

}  // namespace vq
