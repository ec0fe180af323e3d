// What the application object tells the bridge; private to src/ui.
#pragma once

namespace vq::guibridge {

// Called by TvqApplication::notify before an event is delivered: takes the
// baton back and, for events taken from the loop (depth 0), lets waiting
// tasks run once the GUI thread has held the baton past the switch limit.
void BeforeDelivery(int depth);

// Called when the application object goes away: the bridge stops waking a
// loop that no longer exists.
void ApplicationGone();

}  // namespace vq::guibridge
