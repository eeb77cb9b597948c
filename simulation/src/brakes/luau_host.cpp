/*
 * Compiles Luau source to bytecode and runs it in a sandboxed thread under a memory cap and a time
 * limit. compile_luau produces the bytecode, load runs its top level once, and call then runs a
 * function that the caller has pushed with its arguments on the stack of state(). Both go through
 * Impl::protected_call, which sets the deadline that luau_interrupt compares with the clock. The
 * allocator and the deadline are reached from Luau by address, so Impl has to stay in place while
 * the state lives.
 */
#include "tarvelo/simulation/brakes/luau_host.h"

#include <lua.h>
#include <luacode.h>
#include <lualib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tarvelo::simulation {
namespace {

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Allocator {
  size_t used = 0;
  size_t limit = LuauHost::kMemoryLimit;
};

// A failed allocation becomes a Luau memory error in the call that asked for it.
void* capped_alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  auto* a = static_cast<Allocator*>(ud);
  if (nsize == 0) {
    std::free(ptr);
    a->used -= ptr ? osize : 0;
    return nullptr;
  }
  const size_t before = ptr ? osize : 0;
  // Growth alone is checked, and used never passes limit, so the subtraction cannot wrap. With
  // limit 100 and used 90, growing a block from 20 to 35 asks for 15 and is refused; the old block
  // stays valid and counted.
  if (nsize > before && nsize - before > a->limit - a->used) return nullptr;
  void* p = std::realloc(ptr, nsize);
  if (p) a->used = a->used - before + nsize;
  return p;
}

std::string error_text(lua_State* L, const char* fallback) {
  // The text is copied before the pop, since Luau may collect the string once it has left the
  // stack. An error value that is no string gives the fallback.
  std::string text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : fallback;
  lua_pop(L, 1);
  return text;
}

}  // namespace

struct LuauHost::Impl {
  lua_State* main = nullptr;
  lua_State* thread = nullptr;
  // This reference keeps the collector from freeing the thread, which no Luau stack holds after
  // the constructor.
  int thread_ref = 0;
  int64_t deadline = no_deadline();
  int64_t budget = kBudgetMs;
  Allocator allocator;

  bool protected_call(int arguments, int results, std::string& error) {
    // The budget is in milliseconds and the clock in nanoseconds: 50 becomes 50,000,000.
    deadline = now_ns() + budget * 1'000'000;
    const int status = lua_pcall(thread, arguments, results, 0);
    deadline = no_deadline();
    if (status == LUA_OK) return true;
    error = error_text(thread, "a Luau error");
    return false;
  }
};

std::optional<BrakeScriptText> compile_luau(std::string_view source, std::string name, std::string& error) {
  lua_CompileOptions options{};
  options.optimizationLevel = 1;
  options.debugLevel = 1;
  size_t size = 0;
  char* buffer = luau_compile(source.data(), source.size(), &options, &size);
  if (!buffer) {
    error = name + ": the Luau compiler failed";
    return std::nullopt;
  }
  std::string bytes(buffer, size);
  std::free(buffer);
  // Luau marks a failed compilation by a first byte of 0, with the message in the bytes after it.
  if (!bytes.empty() && bytes[0] != 0) return BrakeScriptText{std::move(name), std::move(bytes)};
  error = bytes.size() < 2 ? name + ": cannot be compiled" : name + bytes.substr(1);
  return std::nullopt;
}

void luau_interrupt(lua_State* state, int gc) {
  // Values from 0 up come from the garbage collector; the error is raised only at the script's own
  // interrupt points.
  if (gc >= 0) return;
  auto* deadline = static_cast<int64_t*>(lua_callbacks(state)->userdata);
  if (!deadline) return;
  if (now_ns() > *deadline) {
    *deadline = no_deadline();
    // Level 0 is the interrupted script itself: its position goes in front as for any error.
    luaL_where(state, 0);
    lua_pushstring(state, "the script ran past its time limit");
    lua_concat(state, 2);
    lua_error(state);
  }
}

LuauHost::LuauHost(size_t memory_limit) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.allocator.limit = memory_limit;
  lua_State* L = lua_newstate(capped_alloc, &d.allocator);
  if (!L) return;
  luaL_openlibs(L);
  // The libraries must be open by now, because the sandbox makes them and the global table
  // read-only. The thread then gets a writable global table of its own.
  luaL_sandbox(L);
  lua_Callbacks* cb = lua_callbacks(L);
  cb->interrupt = luau_interrupt;
  cb->userdata = &d.deadline;
  lua_State* thread = lua_newthread(L);
  d.thread_ref = lua_ref(L, -1);
  // lua_ref leaves the thread on the stack, unlike luaL_ref, so it is popped here.
  lua_pop(L, 1);
  luaL_sandboxthread(thread);
  d.main = L;
  d.thread = thread;
}

LuauHost::~LuauHost() {
  // Closing calls capped_alloc for each block, so it has to come before impl_ and its allocator
  // go.
  if (impl_ && impl_->main) lua_close(impl_->main);
}

void LuauHost::release_state() {
  if (!impl_) return;
  impl_->main = nullptr;
  impl_->thread = nullptr;
  impl_.reset();
}

lua_State* LuauHost::state() const { return impl_ ? impl_->thread : nullptr; }

bool LuauHost::load(const BrakeScriptText& script, std::string& error) {
  if (!impl_ || !impl_->main || !impl_->thread) {
    error = script.name + ": no Luau state";
    return false;
  }
  lua_State* L = impl_->thread;
  // The leading "=" makes Luau show the name as it stands in messages.
  const std::string chunk = "=" + script.name;
  if (luau_load(L, chunk.c_str(), script.bytecode.data(), script.bytecode.size(), 0) != 0) {
    error = error_text(L, (script.name + ": cannot be loaded").c_str());
    return false;
  }
  return impl_->protected_call(0, 0, error);
}

bool LuauHost::call(int arguments, int results, std::string& error) {
  if (!impl_ || !impl_->thread) {
    error = "no Luau state";
    return false;
  }
  return impl_->protected_call(arguments, results, error);
}

}  // namespace tarvelo::simulation
