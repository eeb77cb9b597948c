/*
 * Opens an engine, without a device when offline, and returns null after one line of text if it
 * fails, so callers must cope with null.
 */
#include "tarvelo/audio/audio_engine.h"

#include <ostream>

namespace tarvelo::audio {

std::unique_ptr<AudioEngine> open_sound(bool offline, std::ostream& out) {
  EngineOptions options;
  options.use_device = !offline;
  auto engine = std::make_unique<AudioEngine>(options);
  if (engine->is_open()) return engine;
  out << "sound: " << engine->status_text() << ", running silent\n";
  return nullptr;
}

}  // namespace tarvelo::audio
