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
 *                    "InitRTSLibrary" or "DLLVersion(5)" (and "DllMain" in the Windows build)
 *   FAKE_HELPER      _DLLVersion(19) answers what the helper library's helper_stack() gives
 *   FAKE_AUX         it is an aux library: the first argument of its calls is its AUXLIB object
 *
 * Every call appends a line with its arguments and what it sees of the host's objects to the file
 * named by TARVELO_FAKE_DLL_LOG. At run time:
 *   TARVELO_FAKE_DLL_FALSE  "<file name>:<entry> ...": those entry points answer false
 *   TARVELO_FAKE_DLL_NAMES  n: each _Run asks the host for n objects by name (at most 100; read at
 *                           the first _Run)
 *   TARVELO_FAKE_DLL_ASK    set: each _Run calls the host's integer, track-item and set functions
 *   TARVELO_FAKE_DLL_LOOKUP set: each _Run asks the host by name for an animation, a missing one, a
 *                           cab control and two sound triggers, and logs the names of what it gets
 *   TARVELO_FAKE_DLL_GATHER set: _Init sets bit 0 of LOCO+388, so the unit takes its linked units
 *   TARVELO_FAKE_DLL_FORCE  a number: each _Run of a main DLL writes it as its force (ENGINE+32)
 *                           before anything else
 *
 * Built by mingw it is a real 32-bit Windows DLL, where it finds the host's functions with
 * GetProcAddress; there FAKE_CRASH also has 8 RaiseException, 9 an x87 division by zero (with that
 * exception unmasked), 10 exit(7) and 11 a C++ exception that nothing catches (FAKE_THROW: linked
 * with throw_from_dll.cpp by the C++ compiler), and FAKE_MISALIGNED makes each _Run call the
 * host's integer function with the stack 4 bytes off its 16-byte alignment. FAKE_STDCALL exports
 * the entry points with the standard calling convention and their "@N" names, as some compilers
 * do. FAKE_DLLMAIN_FALSE: its DllMain refuses the load. */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#ifdef FAKE_STDCALL
#define EXPORT __declspec(dllexport) __stdcall
#else
#define EXPORT __declspec(dllexport)
#endif
#define sleep(seconds) Sleep((seconds)*1000)
#else
#include <dlfcn.h>
#include <unistd.h>
#define EXPORT __attribute__((visibility("default")))
#endif

#ifndef FAKE_NAME
#define FAKE_NAME "fake.dll"
#endif
#ifndef FAKE_VERSION
#define FAKE_VERSION 104
#endif
#ifndef FAKE_COMPLIANCE
#define FAKE_COMPLIANCE 38
#endif

#ifdef _WIN32
/* The host's environment stays as it started, and Wine's getenv scans it without regard to case,
 * a cost that a frame of many units shows: each name is looked up once. */
static const char* env_value(const char* name) {
  enum { most = 8 };
  static struct {
    const char* name;
    const char* value;
  } seen[most];
  for (int i = 0; i < most; ++i) {
    if (seen[i].name == name) return seen[i].value;
    if (!seen[i].name) {
      seen[i].name = name;
      seen[i].value = getenv(name);
      return seen[i].value;
    }
  }
  return getenv(name);
}
#else
#define env_value getenv
#endif

static void record(const char* format, ...) __attribute__((format(printf, 1, 2)));

#include <stdarg.h>

static void record(const char* format, ...) {
  const char* path = env_value("TARVELO_FAKE_DLL_LOG");
  if (!path) return;
  /* Binary: the Windows build would end its lines with CR LF. */
  FILE* f = fopen(path, "ab");
  if (!f) return;
  fprintf(f, "%s ", FAKE_NAME);
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

#ifdef FAKE_THROW
void fake_throw(void);
#endif

#if defined(_WIN32) && defined(FAKE_DLLMAIN_FALSE)
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  return reason != DLL_PROCESS_ATTACH;
}
#endif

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
#ifdef _WIN32
    case 8:
      RaiseException(0xE0544C56, 0, 0, 0);
      break;
    case 9: {
      unsigned short word;
      __asm__ volatile("fnstcw %0" : "=m"(word));
      word &= (unsigned short)~0x0004; /* divide by zero no longer masked */
      __asm__ volatile("fldcw %0" : : "m"(word));
      volatile double one = 1.0, none = 0.0;
      volatile double r = one / none;
      __asm__ volatile("fwait");
      deep_sink = (int)r;
      break;
    }
    case 10:
      exit(7);
#ifdef FAKE_THROW
    case 11:
      fake_throw();
      break;
#endif
#endif
  }
}

static void maybe_crash(const char* entry) {
  const char* where = env_value("TARVELO_FAKE_DLL_CRASH");
  if (strcmp(where ? where : "Run", entry) == 0) crash();
}
#define CRASH_POINT(entry) maybe_crash(entry)
#else
#define CRASH_POINT(entry) ((void)0)
#endif

#if defined(_WIN32) && defined(FAKE_CRASH)
/* "DllMain" in TARVELO_FAKE_DLL_CRASH: while it is being loaded. */
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) CRASH_POINT("DllMain");
  return TRUE;
}
#endif

#ifdef FAKE_HELPER
unsigned helper_stack(void);
#endif

/* The host's module and this DLL's handle, from _InitRTSLibrary. */
static void* host_module_handle;
static void* own_handle;

static void* host_function(const char* name) {
#ifdef _WIN32
  return host_module_handle ? (void*)GetProcAddress((HMODULE)host_module_handle, name) : 0;
#else
  return host_module_handle ? dlsym(host_module_handle, name) : 0;
#endif
}

/* An offset of the host's LOCO layout as this DLL's TS_VERSION has it. */
static unsigned loco_offset(unsigned at) {
  if (FAKE_VERSION <= 102 && at >= 388) at -= 4;
  if (FAKE_VERSION <= 101 && at >= 480 - 4) at -= 4;
  return at;
}
static float loco_f32(void* loco, unsigned at) {
  float v = 0;
  if (!loco) return v;
  memcpy(&v, (char*)loco + loco_offset(at), 4);
  return v;
}
static void* loco_ptr(void* loco, unsigned at) {
  uint32_t v = 0;
  if (!loco) return 0;
  memcpy(&v, (char*)loco + loco_offset(at), 4);
  return (void*)(uintptr_t)v;
}
static float f32_at(void* object, unsigned at) {
  float v;
  memcpy(&v, (char*)object + at, 4);
  return v;
}
static uint32_t u32_at(const void* object, unsigned at) {
  uint32_t v;
  memcpy(&v, (const char*)object + at, 4);
  return v;
}

/* False for the entry points that TARVELO_FAKE_DLL_FALSE names for this DLL. */
static int answer(const char* entry) {
  const char* list = env_value("TARVELO_FAKE_DLL_FALSE");
  char key[96];
  snprintf(key, sizeof key, "%s:%s", FAKE_NAME, entry);
  for (const char* p = list; p && (p = strstr(p, key)); p += strlen(key)) {
    const char end = p[strlen(key)];
    if ((p == list || p[-1] == ' ') && (end == 0 || end == ' ')) return 0;
  }
  return 1;
}

#ifdef FAKE_AUX
#define AUX_BIT(object) ((object) ? u32_at(object, 48) & 1 : 9u)
#else
#define AUX_BIT(object) 9u
#endif

typedef void* (*ByNameFn)(void*, void*, int32_t, const uint16_t*, int32_t);
typedef int32_t (*IntegerFn)(void*, int32_t, int32_t);
typedef int32_t (*TrackItemsFn)(void*, void*, int32_t, float, void**, int32_t*);

/* A DLL asks by constant names through a function it resolved once, so both are made at the first
 * call: the loop then costs what a DLL's own calls cost. */
enum { most_names = 100 };
static int names_asked = -1;
static ByNameFn by_name;
static uint16_t asked_names[most_names][8];

static void ask_names(void* loco) {
  if (names_asked < 0) {
    const char* count = env_value("TARVELO_FAKE_DLL_NAMES");
    names_asked = count ? atoi(count) : 0;
    if (names_asked < 0) names_asked = 0;
    if (names_asked > most_names) names_asked = most_names;
    if (names_asked > 0) by_name = (ByNameFn)host_function("_RTSGetLocoObjectByName");
    for (int i = 0; i < names_asked; ++i) {
      const uint16_t name[8] = {'n', 'a', 'm', 'e', (uint16_t)('0' + i / 10), (uint16_t)('0' + i % 10), 0};
      memcpy(asked_names[i], name, sizeof name);
    }
  }
  if (!by_name) return;
  for (int i = 0; i < names_asked; ++i) by_name(own_handle, loco, 14, asked_names[i], 0);
}

static void ask_host(void* loco) {
  if (!env_value("TARVELO_FAKE_DLL_ASK")) return;
  IntegerFn get = (IntegerFn)host_function("_RTSGetInteger");
  IntegerFn set = (IntegerFn)host_function("_RTSSetIntegerG");
  TrackItemsFn items = (TrackItemsFn)host_function("_RTSGetTrackItems");
  if (!get || !set || !items) return;
  void* found = 0;
  int32_t count = -1;
  const int32_t n = items(0, loco, 1, 0.0f, &found, &count);
  record("ask time %d cars %d after %d code5 %d items %d/%d six %d", get(loco, 1, 0), get(loco, 2, 0),
         get(loco, 4, 1), get(loco, 5, 0), n, count, set(loco, 6, 5));
}

typedef void* (*ObjectFn)(void*, void*, int32_t, int32_t, int32_t);
typedef void* (*ObjectByNameFn)(void*, void*, uint32_t, int32_t, const uint16_t*, int32_t);
typedef int32_t (*NamedIntegerFn)(void*, int32_t, const uint16_t*);

/* An ASCII name as the host's functions take it; wchar_t is 32 bits wide outside Windows. */
static const uint16_t* wide(const char* ascii, uint16_t out[32]) {
  int n = 0;
  for (; ascii[n] && n < 31; ++n) out[n] = (uint16_t)ascii[n];
  out[n] = 0;
  return out;
}

/* The name of a found object, from the wide text its field at `at` points to; "none" for none. */
static const char* name_of(const void* object, unsigned at, char out[32]) {
  if (!object) return "none";
  const uint16_t* name = (const uint16_t*)(uintptr_t)u32_at(object, at);
  int n = 0;
  for (; name && name[n] && n < 31; ++n) out[n] = (char)name[n];
  out[n] = 0;
  return out;
}

static void look_up(void* loco) {
  if (!env_value("TARVELO_FAKE_DLL_LOOKUP")) return;
  ByNameFn loco_named = (ByNameFn)host_function("_RTSGetLocoObjectByName");
  ByNameFn cab_named = (ByNameFn)host_function("_RTSGetCabObjectByName");
  ObjectByNameFn named = (ObjectByNameFn)host_function("_RTSGetObjectByName");
  ObjectFn loco_object = (ObjectFn)host_function("_RTSGetLocoObject");
  NamedIntegerFn named_integer = (NamedIntegerFn)host_function("_RTSGetNamedInteger");
  if (!loco_named || !cab_named || !named || !loco_object || !named_integer) return;
  void* cabin = loco_ptr(loco, 420);
  void* sms = loco_object(own_handle, loco, 17, 0, 0);
  void* block = sms ? (void*)(uintptr_t)u32_at(sms, 0) : 0;
  uint16_t w[8][32];
  char found[5][32];
  record("lookup animation %s missing %s control %s object %s/%s horn %d bell %d unscripted %d",
         name_of(loco_named(own_handle, loco, 14, wide("pantograph", w[0]), 0), 0, found[0]),
         name_of(loco_named(own_handle, loco, 14, wide("Doors", w[1]), 0), 0, found[1]),
         name_of(cab_named(own_handle, cabin, 1, wide("THROTTLE", w[2]), 0), 8, found[2]),
         name_of(named(own_handle, loco, 1, 14, wide("PANTOGRAPH", w[3]), 0), 0, found[3]),
         name_of(named(own_handle, cabin, 2, 1, wide("throttle", w[4]), 0), 8, found[4]),
         named_integer(block, 5, wide("HORN", w[5])), named_integer(block, 5, wide("Bell", w[6])),
         named_integer(0, 5, wide("Horn", w[7])));
}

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
  host_module_handle = module;
  own_handle = record_value;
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

static const char* set_or_null(const void* p) { return p ? "set" : "null"; }

EXPORT uint32_t _Init(void* object, void* loco, uint32_t state, uint32_t zero_value, float world) {
  void* engine = loco_ptr(loco, 444);
  void* cabin = loco_ptr(loco, 420);
  record("Init %s state %u zero %u world %g loco24 %g loco60 %g engine80 %g cabin132 %g", set_or_null(object),
         state, zero_value, world, loco_f32(loco, 24), loco_f32(loco, 60), engine ? f32_at(engine, 80) : 0.0f,
         cabin ? f32_at(cabin, 132) : 0.0f);
  CRASH_POINT("Init");
  if (env_value("TARVELO_FAKE_DLL_GATHER")) *((unsigned char*)loco + loco_offset(388)) |= 1;
  return answer("Init");
}

#ifdef FAKE_MISALIGNED
/* Calls get(loco, 1, 0) with the stack pointer 4 bytes below a multiple of 16 at the call. */
static int32_t misaligned_get(IntegerFn get, void* loco) {
  int32_t result;
  __asm__ volatile(
      "movl %%esp, %%edi\n\t"
      "andl $-16, %%esp\n\t"
      "subl $8, %%esp\n\t"
      "pushl $0\n\t"
      "pushl $1\n\t"
      "pushl %2\n\t"
      "call *%1\n\t"
      "movl %%edi, %%esp"
      : "=a"(result)
      : "r"(get), "r"(loco)
      : "edi", "ecx", "edx", "memory", "cc");
  return result;
}
#endif

EXPORT void _Run(void* object, void* loco, uint32_t flags, float step, float world) {
#ifdef FAKE_MISALIGNED
  IntegerFn get = (IntegerFn)host_function("_RTSGetInteger");
  if (get) record("misaligned time %d aligned %d", misaligned_get(get, loco), get(loco, 1, 0));
#endif
#ifndef FAKE_AUX
  const char* force = env_value("TARVELO_FAKE_DLL_FORCE");
  if (force && object) {
    const float value = (float)atof(force);
    memcpy((char*)object + 32, &value, 4);
  }
#endif
  record("Run flags %u step %g world %g speed %g accel %g aux %u", flags, step, world, loco_f32(loco, 68),
         loco_f32(loco, 72), AUX_BIT(object));
  CRASH_POINT("Run");
  ask_names(loco);
  ask_host(loco);
  look_up(loco);
}

EXPORT void _ChangeLoco(void* object, void* master, uint32_t flags) {
  record("ChangeLoco %s master %s flags %u aux %u", set_or_null(object), set_or_null(master), flags,
         AUX_BIT(object));
  CRASH_POINT("ChangeLoco");
}

EXPORT void _LostMaster(void* object, void* master, uint32_t flags) {
  record("LostMaster %s master %s flags %u", set_or_null(object), set_or_null(master), flags);
  CRASH_POINT("LostMaster");
}

EXPORT uint32_t _CanWorkWith(void* loco, const uint16_t* series) {
  char text[64] = {0};
  for (int i = 0; series && series[i] && i < 63; ++i) text[i] = (char)series[i];
  record("CanWorkWith %s series '%s'", set_or_null(loco), text);
  CRASH_POINT("CanWorkWith");
  return answer("CanWorkWith");
}

EXPORT uint32_t _CanSwitch(void* loco, void* object, uint32_t control, uint32_t position) {
  record("CanSwitch %s %s %u %u", set_or_null(loco), set_or_null(object), control, position);
  CRASH_POINT("CanSwitch");
  return answer("CanSwitch");
}

EXPORT void _Switched(void* loco, void* object, uint32_t control, uint32_t previous) {
  record("Switched %s %s %u %u", set_or_null(loco), set_or_null(object), control, previous);
  CRASH_POINT("Switched");
}

/* The signal records as this DLL's version has them: 28 bytes before TS_VERSION 104, 32 since. */
static void signal_list(char* out, size_t room, const void* list, uint32_t count) {
  const unsigned stride = FAKE_VERSION < 104 ? 28 : 32;
  int n = snprintf(out, room, "%u[", count);
  for (uint32_t i = 0; list && i < count && n < (int)room; ++i) {
    const char* r = (const char*)list + stride * i;
    n += snprintf(out + n, room - n, " %g", f32_at((void*)r, 0));
    if (stride == 32) n += snprintf(out + n, room - n, "/%s", u32_at(r, 28) ? "unit" : "0");
  }
  snprintf(out + n, room - n, " ]%s", list ? "" : "null");
}

EXPORT void _ALSN(void* object, const void* l2, uint32_t c2, const void* l3, uint32_t c3, const void* l4,
                  uint32_t c4, float least, float next, float next_distance, uint32_t direction) {
  char a[160], b[160], c[160];
  signal_list(a, sizeof a, l2, c2);
  signal_list(b, sizeof b, l3, c3);
  signal_list(c, sizeof c, l4, c4);
  record("ALSN %s %s %s m %g next %g %g d %u", a, b, c, least, next, next_distance, direction);
  (void)object;
  CRASH_POINT("ALSN");
}

typedef struct {
  float words[3];
} SpeedValue;

EXPORT void _SpeedLimit(void* object, SpeedValue a, SpeedValue b, SpeedValue c) {
  record("SpeedLimit %s %g %g %g", set_or_null(object), a.words[0], b.words[0], c.words[0]);
  CRASH_POINT("SpeedLimit");
}
