/* The drive test's locomotive DLL: each _Run pulls with 20 kN x (1 + the settled state of cab
 * switch 0) and every move of switch 6 is refused. With TARVELO_DRIVE_DLL_HANG=K its K-th _Run
 * never returns; with TARVELO_DRIVE_DLL_LOG each _Run appends a line "run" to that file. An i386
 * library named drive.dll. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static uint32_t u32_at(const void* object, unsigned at) {
  uint32_t v;
  memcpy(&v, (const char*)object + at, 4);
  return v;
}
static void* ptr_at(const void* object, unsigned at) { return (void*)(uintptr_t)u32_at(object, at); }

/* The host's own layout: TS_VERSION 104 and its structure sizes. */
static const uint32_t host_slots[22] = {0,   104, 104, 108, 76,  480, 520, 516, 208, 216, 224,
                                        164, 340, 136, 204, 132, 388, 52,  38,  0,   44,  16};

static long runs;

EXPORT uint32_t _DLLVersion(uint32_t slot) { return slot < 22 ? host_slots[slot] : 0; }

EXPORT uint32_t _InitRTSLibrary(void* module, void* record) {
  (void)module, (void)record;
  return 1;
}

EXPORT uint32_t _Init(void* object, void* loco, uint32_t state, uint32_t zero, float world) {
  (void)object, (void)loco, (void)state, (void)zero, (void)world;
  return 1;
}

EXPORT void _Run(void* object, void* loco, uint32_t flags, float step, float world) {
  (void)object, (void)flags, (void)step, (void)world;
  const char* hang = getenv("TARVELO_DRIVE_DLL_HANG");
  if (hang && ++runs == atol(hang))
    for (;;) pause();
  const char* log = getenv("TARVELO_DRIVE_DLL_LOG");
  FILE* f = log ? fopen(log, "a") : 0;
  if (f) {
    fputs("run\n", f);
    fclose(f);
  }
  if (!loco) return;
  char* engine = ptr_at(loco, 444);
  const char* cabin = ptr_at(loco, 420);
  int32_t position = 0;
  if (cabin && u32_at(cabin, 24) > 0) memcpy(&position, (const char*)ptr_at(cabin, 144) + 44, 4);
  const float force = 20000.0f * (float)(1 + position);
  if (engine) memcpy(engine + 32, &force, 4);
}

EXPORT uint32_t _CanSwitch(void* loco, void* object, uint32_t control, uint32_t position) {
  (void)loco, (void)object, (void)position;
  return control != 6;
}
