#include "designers/forms/designalign.h"

#include "designers/forms/formdesign.h"

namespace vq {

bool AlignSelectionToFirst(TFormDesignSurface& surface, TDesignAlign mode,
                           const std::function<void(TVisualComponent*)>& moved) {
  // A copy: a moved component's checks may change the selection.
  const std::vector<TVisualComponent*> selection = surface.Selection();
  if (selection.size() < 2) return false;
  const TVisualComponent* first = selection.front();
  for (TVisualComponent* c : selection) {
    if (c == first || !surface.Allowed(c, daMove)) continue;
    std::int32_t left = c->Left(), top = c->Top();
    switch (mode) {
      case TDesignAlign::Left:
        left = first->Left();
        break;
      case TDesignAlign::Centre:
        left = first->Left() + (first->Width() - c->Width()) / 2;
        break;
      case TDesignAlign::Right:
        left = first->Left() + first->Width() - c->Width();
        break;
      case TDesignAlign::Top:
        top = first->Top();
        break;
      case TDesignAlign::Middle:
        top = first->Top() + (first->Height() - c->Height()) / 2;
        break;
      case TDesignAlign::Bottom:
        top = first->Top() + first->Height() - c->Height();
        break;
    }
    c->SetBounds(left, top, c->Width(), c->Height());
    if (moved) moved(c);
  }
  return true;
}

}  // namespace vq
