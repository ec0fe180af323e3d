#include "shell/hooks/picturehooks.h"

#include "cashscreen/hallplanmap.h"
#include "cashscreen/selectorpanel.h"

namespace vq {

void InstallReferencePictures() {
  InstallPictureHooks();
  // Image type 0 of the cash-screen components names image nodes, as picture kind 0 does.
  InstallSelectorImageProvider([](std::uint8_t type, std::int32_t index, IPtr<tNewReusableBitmap>& bitmap) {
    if (type == 0 && index != 0) GetPictureHook(0, index, bitmap);
  });
}

}  // namespace vq
