/* A fake RTS locomotive DLL for the host's tests, built in many variants from this one file:
 *
 *   FAKE_NAME        its file name, in its log lines
 *   FAKE_VERSION     TS_VERSION (slot 1), 104 by default
 *   FAKE_COMPLIANCE  ADAPTER_COMPLIANCE (slot 18), 38 by default
 *   FAKE_SLOT_<n>    slot n in place of the host's value
 *   FAKE_NO_INIT     no _InitRTSLibrary export; FAKE_NO_VERSION: no _DLLVersion
 *   FAKE_INIT_FALSE  _InitRTSLibrary returns false
 *   FAKE_CRASH       1 bad read, 2 bad write, 3 executing data, 4 integer division by zero,
 *                    5 abort, 6 hang, 7 stack overflow: in the entry point that the environment
 *                    variable TARVELO_FAKE_DLL_CRASH names ("Run" when it is not set), for instance
 *                    "InitRTSLibrary" or "DLLVersion(5)"
 *   FAKE_HELPER      _DLLVersion(19) answers what the helper library's helper_stack() gives
 *
 * Every call appends a line with its arguments to the file named by TARVELO_FAKE_DLL_LOG. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

#ifndef FAKE_NAME
#define FAKE_NAME "fake.dll"
#endif
#ifndef FAKE_VERSION
#define FAKE_VERSION 104
#endif
#ifndef FAKE_COMPLIANCE
#define FAKE_COMPLIANCE 38
#endif

static void record(const char* format, ...) __attribute__((format(printf, 1, 2)));

#include <stdarg.h>

static void record(const char* format, ...) {
  const char* path = getenv("TARVELO_FAKE_DLL_LOG");
  if (!path) return;
  FILE* f = fopen(path, "a");
  if (!f) return;
  fprintf(f, "%s ", FAKE_NAME);
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

#ifdef FAKE_CRASH
static volatile int zero = 0;
static unsigned char data_code[16] = {0xC3};
static volatile int deep_sink;

/* Without end: it overflows the stack on purpose. */
#pragma GCC diagnostic ignored "-Winfinite-recursion"
static int recurse(int n) {
  volatile char block[1024];
  block[0] = (char)n;
  deep_sink = block[0];
  return recurse(n + 1) + block[0];
}

static void crash(void) {
  switch (FAKE_CRASH) {
    case 1:
      deep_sink = *(volatile int*)(uintptr_t)zero;
      break;
    case 2:
      *(volatile int*)(uintptr_t)zero = 1;
      break;
    case 3:
      ((void (*)(void))(void*)data_code)();
      break;
    case 4:
      deep_sink = deep_sink / zero; /* not 1 / x, which compilers turn into a comparison */
      break;
    case 5:
      abort();
    case 6:
      for (;;) sleep(1);
    case 7:
      deep_sink = recurse(zero);
      break;
  }
}

static void maybe_crash(const char* entry) {
  const char* where = getenv("TARVELO_FAKE_DLL_CRASH");
  if (strcmp(where ? where : "Run", entry) == 0) crash();
}
#define CRASH_POINT(entry) maybe_crash(entry)
#else
#define CRASH_POINT(entry) ((void)0)
#endif

#ifdef FAKE_HELPER
unsigned helper_stack(void);
#endif

#ifndef FAKE_NO_INIT
/* The x87 control word and MXCSR as the DLL is called with them. */
static unsigned x87_word(void) {
  unsigned short w;
  __asm__ volatile("fnstcw %0" : "=m"(w));
  return w;
}
static unsigned mxcsr_word(void) {
  unsigned w;
  __asm__ volatile("stmxcsr %0" : "=m"(w));
  return w;
}
#endif

#ifndef FAKE_NO_VERSION
static const uint32_t host_slots[22] = {0,   104, 104, 108, 76,  480, 520, 516, 208, 216, 224,
                                        164, 340, 136, 204, 132, 388, 52,  0,   0,   44,  16};

EXPORT uint32_t _DLLVersion(uint32_t slot) {
  char entry[32];
  snprintf(entry, sizeof entry, "DLLVersion(%u)", slot);
  record("%s", entry);
  CRASH_POINT(entry);
  switch (slot) {
    case 1:
      return FAKE_VERSION;
    case 18:
      return FAKE_COMPLIANCE;
#ifdef FAKE_HELPER
    case 19:
      return helper_stack();
#endif
#ifdef FAKE_SLOT_5
    case 5:
      return FAKE_SLOT_5;
#endif
#ifdef FAKE_SLOT_12
    case 12:
      return FAKE_SLOT_12;
#endif
    default:
      return slot < 22 ? host_slots[slot] : 0;
  }
}
#endif

#ifndef FAKE_NO_INIT
EXPORT uint32_t _InitRTSLibrary(void* module, void* record_value) {
  record("InitRTSLibrary module %s record %s fpu 0x%04X mxcsr 0x%08X", module ? "set" : "null",
         record_value ? "set" : "null", x87_word(), mxcsr_word());
  CRASH_POINT("InitRTSLibrary");
#ifdef FAKE_INIT_FALSE
  return 0;
#else
  return 1;
#endif
}
#endif

EXPORT uint32_t _Init(void* engine, void* loco, uint32_t state, uint32_t zero_value, float world) {
  record("Init %s %s %u %u %g", engine ? "set" : "null", loco ? "set" : "null", state, zero_value, world);
  CRASH_POINT("Init");
  return 1;
}

EXPORT void _Run(void* engine, void* loco, uint32_t flags, float step, float world) {
  record("Run %s %s %u %g %g", engine ? "set" : "null", loco ? "set" : "null", flags, step, world);
  CRASH_POINT("Run");
}

EXPORT void _ChangeLoco(void* loco, void* master, uint32_t flags) {
  record("ChangeLoco %s %s %u", loco ? "set" : "null", master ? "set" : "null", flags);
  CRASH_POINT("ChangeLoco");
}

EXPORT void _LostMaster(void* loco, void* master, uint32_t flags) {
  record("LostMaster %s %s %u", loco ? "set" : "null", master ? "set" : "null", flags);
  CRASH_POINT("LostMaster");
}

EXPORT uint32_t _CanWorkWith(void* loco, const uint16_t* series) {
  record("CanWorkWith %s %s", loco ? "set" : "null", series ? "set" : "null");
  CRASH_POINT("CanWorkWith");
  return 1;
}

EXPORT uint32_t _CanSwitch(void* loco, void* engine, uint32_t control, uint32_t position) {
  record("CanSwitch %s %s %u %u", loco ? "set" : "null", engine ? "set" : "null", control, position);
  CRASH_POINT("CanSwitch");
  return 1;
}

EXPORT void _Switched(void* loco, void* engine, uint32_t control, uint32_t previous) {
  record("Switched %s %s %u %u", loco ? "set" : "null", engine ? "set" : "null", control, previous);
  CRASH_POINT("Switched");
}

EXPORT void _ALSN(void* loco) {
  record("ALSN %s", loco ? "set" : "null");
  CRASH_POINT("ALSN");
}

typedef struct {
  uint32_t words[3];
} SpeedValue;

EXPORT void _SpeedLimit(void* loco, SpeedValue a, SpeedValue b, SpeedValue c) {
  record("SpeedLimit %s %u %u %u", loco ? "set" : "null", a.words[0], b.words[0], c.words[0]);
  CRASH_POINT("SpeedLimit");
}
