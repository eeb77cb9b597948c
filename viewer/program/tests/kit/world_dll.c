/* A locomotive DLL that reports what it sees of the world. Each _Run appends to the file that
 * TARVELO_WORLD_DLL_LOG names:
 *   "world time T night N tape P" from the host's integers 1, 3 and 7;
 *   "items M: K D A W S; ..." for the masks 1, 2 and 4 of the host's track items, each item as its
 *   kind (the record's +0), distance, distance from the rear, where (1 ahead, 4 under the train,
 *   2 behind) and the record's number at +48 (a speed post's speed, m/s);
 * and each _SpeedLimit appends "limits L0 L1 ... L8". An i386 library named world.dll, as the
 * host's kit builds its fakes. */

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef int32_t (*IntegerFn)(void*, int32_t, int32_t);
typedef int32_t (*TrackItemsFn)(void*, void*, int32_t, float, void**, int32_t*);

typedef struct {
  float distance;
  float along;
  uint16_t where;
  uint16_t unused;
  uint32_t record;
} Item;

typedef struct {
  float words[3];
} SpeedValue;

static void* host_module;

static FILE* log_file(void) {
  const char* path = getenv("TARVELO_WORLD_DLL_LOG");
  return path ? fopen(path, "a") : 0;
}

static uint32_t u32_at(const void* object, unsigned at) {
  uint32_t v;
  memcpy(&v, (const char*)object + at, 4);
  return v;
}

static float f32_at(const void* object, unsigned at) {
  float v;
  memcpy(&v, (const char*)object + at, 4);
  return v;
}

/* The host's own layout: TS_VERSION 104 and its structure sizes. */
static const uint32_t host_slots[22] = {0,   104, 104, 108, 76,  480, 520, 516, 208, 216, 224,
                                        164, 340, 136, 204, 132, 388, 52,  38,  0,   44,  16};

EXPORT uint32_t _DLLVersion(uint32_t slot) { return slot < 22 ? host_slots[slot] : 0; }

EXPORT uint32_t _InitRTSLibrary(void* module, void* record) {
  (void)record;
  host_module = module;
  return 1;
}

EXPORT uint32_t _Init(void* object, void* loco, uint32_t state, uint32_t zero, float world) {
  (void)object, (void)loco, (void)state, (void)zero, (void)world;
  return 1;
}

EXPORT void _Run(void* object, void* loco, uint32_t flags, float step, float world) {
  (void)object, (void)flags, (void)step, (void)world;
  IntegerFn get = host_module ? (IntegerFn)dlsym(host_module, "_RTSGetInteger") : 0;
  TrackItemsFn items = host_module ? (TrackItemsFn)dlsym(host_module, "_RTSGetTrackItems") : 0;
  FILE* f = log_file();
  if (!f || !loco || !get || !items) {
    if (f) fclose(f);
    return;
  }
  fprintf(f, "world time %d night %d tape %d\n", get(loco, 1, 0), get(loco, 3, 0), get(loco, 7, 0));
  for (int32_t mask = 1; mask <= 4; mask *= 2) {
    void* found = 0;
    int32_t count = 0;
    const int32_t n = items(0, loco, mask, 0.0f, &found, &count);
    fprintf(f, "items %d:", mask);
    for (int32_t i = 0; i < n && found; ++i) {
      const Item* item = (const Item*)found + i;
      const void* record = (const void*)(uintptr_t)item->record;
      fprintf(f, " %u %.1f %.1f %u %.3f;", record ? u32_at(record, 0) : 0u, item->distance, item->along,
              (unsigned)item->where, record ? f32_at(record, 48) : 0.0f);
    }
    fprintf(f, "\n");
  }
  fclose(f);
}

EXPORT void _SpeedLimit(void* object, SpeedValue a, SpeedValue b, SpeedValue c) {
  (void)object;
  FILE* f = log_file();
  if (!f) return;
  fprintf(f, "limits %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", a.words[0], a.words[1], a.words[2],
          b.words[0], b.words[1], b.words[2], c.words[0], c.words[1], c.words[2]);
  fclose(f);
}
