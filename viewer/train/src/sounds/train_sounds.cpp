// The train sounds' frame: the listener's room and the sound sources come with the sounds.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::listener_room(const ViewerCamera&) {}
// Until the cars sound, their queued events are dropped each frame so the queues stay short.
void TrainView::update_sound(float, const ViewerCamera&, audio::AudioEngine&) { drop_sound_events(); }
std::string TrainView::listener_status() const { return {}; }

}  // namespace tarvelo::viewer
