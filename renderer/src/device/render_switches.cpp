/*
 * Holds the renderer's process-wide switches: single values in atomics, the larger settings in one
 * struct behind a mutex, so that a reader gets a whole copy and never a half-written one.
 */
#include "tarvelo/renderer/device/render_switches.h"

#include <atomic>
#include <mutex>

namespace tarvelo::renderer {

namespace {

std::atomic<uint32_t> sample_count{1};
std::atomic<bool> hdr{false};
std::atomic<bool> plain{false};

struct Shading {
  std::mutex mutex;
  ShadingSwitches switches;
  CloudShadowSettings cloud_shadows;
};

// Created on first use, and the language guarantees one initialisation even when threads race.
Shading& shading() {
  static Shading s;
  return s;
}

}  // namespace

// Zero is stored as 1, so a reader never sees zero samples.
void set_frame_sample_count(uint32_t samples) { sample_count.store(samples ? samples : 1); }
uint32_t frame_sample_count() { return sample_count.load(); }
void set_plain_filtering(bool on) { plain.store(on); }
// Plain filtering overrides the wanted value: 16 becomes 1.
uint16_t sampler_anisotropy(uint16_t wanted) { return plain.load() ? 1 : wanted; }
void set_hdr_frame(bool on) { hdr.store(on); }
bool hdr_frame() { return hdr.load(); }

void set_shading_switches(const ShadingSwitches& switches) {
  std::lock_guard lock(shading().mutex);
  shading().switches = switches;
}

ShadingSwitches shading_switches() {
  std::lock_guard lock(shading().mutex);
  return shading().switches;
}

void set_cloud_shadow_settings(const CloudShadowSettings& settings) {
  std::lock_guard lock(shading().mutex);
  shading().cloud_shadows = settings;
}

CloudShadowSettings cloud_shadow_settings() {
  std::lock_guard lock(shading().mutex);
  return shading().cloud_shadows;
}

}  // namespace tarvelo::renderer
