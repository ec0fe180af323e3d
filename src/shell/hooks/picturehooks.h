// The manager's pictures of visual reference items: the picture hooks and
// the reference images in front of the cash-screen image provider.
#pragma once

namespace vq {

// Sets the picture hooks and chains the image-node pictures (image type 0)
// before the cash-screen image provider; a second call changes nothing.
void InstallReferencePictures();

}  // namespace vq
