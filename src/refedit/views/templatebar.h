// The template box of an editor window's tool bar: the label "Template:"
// and the combo cbEditTemplate with one item per edit template (item data:
// the template's value). Choosing an item reports its value. Beside it the
// window's template and reset actions over its template commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/hook.h"

class QWidget;

namespace vq {

class TEditTemplates;
class TfmRefEdit;
enum class TvqArea : uint8_t;

QWidget* CreateTemplateBar(const TEditTemplates& templates, std::function<void(int value)> onChoose,
                           QWidget* parent = nullptr);
// Fills the combo again from templates and shows their current value,
// without reporting it.
void FillTemplateBar(QWidget* bar, const TEditTemplates& templates);

// The window's template box (its TemplateIndex follows the combo, the combo
// every change of the entries) and the actions aNewEditTemplate,
// aSaveEditTemplate, aDelEditTemplate, aShowTmpl, aResetGrid and aResetInsp,
// added to owner. The window must have its template commands (UseTemplates)
// and outlive owner. Its questions (RefEditConfirm) and the new template's
// name go to the window's dialogs. focused names the area the resets look at.
QWidget* CreateWindowTemplateBar(QWidget* owner, TfmRefEdit& window, std::function<TvqArea()> focused);
// Brings the actions' captions, states and check marks up to date, and
// shows the box and its three actions as TmplVisible says.
void UpdateTemplateActions(QWidget* owner, TfmRefEdit& window, TvqArea focused);

}  // namespace vq
