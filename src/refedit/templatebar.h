// The template box of an editor window's tool bar: the label "Template:"
// and the combo cbEditTemplate with one item per edit template (item data:
// the template's value). Choosing an item reports its value.
#pragma once

#include <functional>

class QWidget;

namespace vq {

class TEditTemplates;

QWidget* CreateTemplateBar(const TEditTemplates& templates, std::function<void(int value)> onChoose,
                           QWidget* parent = nullptr);
// Fills the combo again from templates and shows their current value,
// without reporting it.
void FillTemplateBar(QWidget* bar, const TEditTemplates& templates);

}  // namespace vq
