/* A locomotive DLL that drives: each _Run pulls with 20 kN x (1 + the settled state of cab switch
 * 0), every move of switch 6 is refused, and each _Run appends "run step T switch P speed S" (its
 * step in seconds, switch 0's state and the speed it sees, the numbers %.3f, %d and %.3f) to the
 * file that TARVELO_DRIVE_DLL_LOG names. With TARVELO_DRIVE_DLL_REFUSE set it refuses switch 0 too;
 * with TARVELO_DRIVE_DLL_HANG=K its K-th _Run never returns; with TARVELO_DRIVE_DLL_TRIGGER=N every
 * 20th _Run (once a simulated second) queues sound trigger N in the unit's sound object and N+1 in
 * its cab's. An i386 library named drive.dll, as the host's kit builds its fakes, and the same as a
 * 32-bit Windows DLL (kit/pe/drive.dll); the consist, probe, program and train check tests share
 * it.
 *
 * TARVELO_DRIVE_DLL_FAIL="KIND SECONDS" makes it fail once its _Run calls have covered SECONDS of
 * steps: KIND "write" writes through a null pointer, "loop" never returns, "abort" calls abort(),
 * "throw" lets a C++ exception escape (built as C++: kit/pe/drive_cxx.dll; elsewhere it aborts);
 * KIND "init" writes through a null pointer in _Init instead. With TARVELO_DRIVE_DLL_CYLINDER=V its
 * _Init puts V in the unit's brake cylinder, as a DLL's own brake model does. Each _Init appends
 * "init state S" (the state it was given, %u) to the file that TARVELO_DRIVE_DLL_INIT_LOG names. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#define EXPORT __declspec(dllexport)
#define pause() Sleep(1000)
#else
#include <unistd.h>
#define EXPORT __attribute__((visibility("default")))
#endif

static uint32_t u32_at(const void* object, unsigned at) {
  uint32_t v;
  memcpy(&v, (const char*)object + at, 4);
  return v;
}
static char* ptr_at(const void* object, unsigned at) { return (char*)(uintptr_t)u32_at(object, at); }

/* The host's own layout: TS_VERSION 104 and its structure sizes. */
static const uint32_t host_slots[22] = {0,   104, 104, 108, 76,  480, 520, 516, 208, 216, 224,
                                        164, 340, 136, 204, 132, 388, 52,  38,  0,   44,  16};

static long runs;
static long trigger_runs;
static double run_seconds;

#ifdef __cplusplus
#include <stdexcept>
#define DRIVE_EXTERN extern "C"
#else
#define DRIVE_EXTERN
#endif

/* The failure TARVELO_DRIVE_DLL_FAIL asks for, when its kind is `kind`. */
static int fail_due(const char* kind, double seconds_run) {
  const char* fail = getenv("TARVELO_DRIVE_DLL_FAIL");
  const size_t n = strlen(kind);
  if (!fail || strncmp(fail, kind, n) != 0 || fail[n] != ' ') return 0;
  return seconds_run >= atof(fail + n + 1) - 1e-6;
}

static void fail_now(const char* kind) {
  volatile int* nowhere = 0;
  if (strcmp(kind, "loop") == 0)
    for (;;) pause();
  if (strcmp(kind, "abort") == 0) abort();
#ifdef __cplusplus
  if (strcmp(kind, "throw") == 0) throw std::runtime_error("drive.dll gave up");
#else
  if (strcmp(kind, "throw") == 0) abort();
#endif
  *nowhere = 1;
}

/* Puts `trigger` in the first free cell of an SMS object's ring, read from its start on. */
static void queue_trigger(char* sms, uint16_t trigger) {
  uint16_t start;
  memcpy(&start, sms + 200, 2);
  for (unsigned i = 0; i < 96; ++i) {
    char* cell = sms + 8 + 2 * ((start + i) % 96);
    uint16_t code;
    memcpy(&code, cell, 2);
    if (code != 0) continue;
    memcpy(cell, &trigger, 2);
    return;
  }
}

DRIVE_EXTERN EXPORT uint32_t _DLLVersion(uint32_t slot) { return slot < 22 ? host_slots[slot] : 0; }

DRIVE_EXTERN EXPORT uint32_t _InitRTSLibrary(void* module, void* record) {
  (void)module;
  (void)record;
  return 1;
}

DRIVE_EXTERN EXPORT uint32_t _Init(void* object, void* loco, uint32_t state, uint32_t zero, float world) {
  (void)object, (void)zero, (void)world;
  if (fail_due("init", 0)) fail_now("write");
  const char* log = getenv("TARVELO_DRIVE_DLL_INIT_LOG");
  FILE* f = log ? fopen(log, "ab") : 0;
  if (f) {
    fprintf(f, "init state %u\n", state);
    fclose(f);
  }
  const char* cylinder = getenv("TARVELO_DRIVE_DLL_CYLINDER");
  if (cylinder && loco) {
    const float value = (float)atof(cylinder);
    memcpy((char*)loco + 96, &value, 4);
  }
  return 1;
}

DRIVE_EXTERN EXPORT void _Run(void* object, void* loco, uint32_t flags, float step, float world) {
  (void)object, (void)flags, (void)world;
  run_seconds += step;
  static const char* const kinds[] = {"write", "loop", "abort", "throw"};
  for (unsigned k = 0; k < sizeof kinds / sizeof kinds[0]; ++k)
    if (fail_due(kinds[k], run_seconds)) fail_now(kinds[k]);
  const char* hang = getenv("TARVELO_DRIVE_DLL_HANG");
  if (hang && ++runs == atol(hang))
    for (;;) pause();
  if (!loco) return;
  char* engine = ptr_at(loco, 444);
  const char* cabin = ptr_at(loco, 420);
  int32_t position = 0;
  if (cabin && u32_at(cabin, 24) > 0) memcpy(&position, (const char*)ptr_at(cabin, 144) + 44, 4);
  const float force = 20000.0f * (float)(1 + position);
  if (engine) memcpy(engine + 32, &force, 4);
  const char* trigger = getenv("TARVELO_DRIVE_DLL_TRIGGER");
  if (trigger && trigger_runs++ % 20 == 0) {
    const uint16_t code = (uint16_t)atoi(trigger);
    char* own = ptr_at(loco, 376);
    char* cab = engine ? ptr_at(engine, 16) : 0;
    if (own) queue_trigger(own, code);
    if (cab) queue_trigger(cab, (uint16_t)(code + 1));
  }
  float speed;
  memcpy(&speed, (const char*)loco + 68, 4);
  const char* path = getenv("TARVELO_DRIVE_DLL_LOG");
  /* Binary: the Windows build would end its lines with CR LF. */
  FILE* f = path ? fopen(path, "ab") : 0;
  if (!f) return;
  fprintf(f, "run step %.3f switch %d speed %.3f\n", step, position, speed);
  fclose(f);
}

DRIVE_EXTERN EXPORT uint32_t _CanSwitch(void* loco, void* object, uint32_t control, uint32_t position) {
  (void)loco, (void)object, (void)position;
  return control != 6 && !(control == 0 && getenv("TARVELO_DRIVE_DLL_REFUSE"));
}
