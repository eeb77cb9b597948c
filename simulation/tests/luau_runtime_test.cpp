// The brake-valve scripts run on Luau: compile, load into a sandboxed thread, and stop runaway
// scripts from the interrupt callback.
#include <gtest/gtest.h>

#include <lua.h>
#include <luacode.h>
#include <lualib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Closing the main state also frees the threads made from it, so the tests never close a thread
// themselves.
struct LuaStateDeleter {
  void operator()(lua_State* L) const { lua_close(L); }
};
using LuaState = std::unique_ptr<lua_State, LuaStateDeleter>;

LuaState new_sandboxed_state() {
  LuaState state(luaL_newstate());
  luaL_openlibs(state.get());
  // Must follow the opening of the libraries, since it makes the tables that exist by then
  // read-only.
  luaL_sandbox(state.get());
  return state;
}

// Compiles and loads a chunk onto the stack of L; returns the load error text, empty on success.
std::string load_chunk(lua_State* L, const std::string& source, const char* name) {
  size_t size = 0;
  // The compiler returns memory from malloc, so it is released with free and not delete.
  std::unique_ptr<char, decltype(&std::free)> bytecode(
      luau_compile(source.data(), source.size(), nullptr, &size), &std::free);
  // The compiler puts a syntax error into the bytecode it returns, so the error first shows here,
  // at the load.
  if (luau_load(L, name, bytecode.get(), size, 0) != 0) {
    // Copied before the pop, after which the collector may free Luau's own string.
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }
  return {};
}

// A global because the interrupt callback gets no argument of the test's own.
std::chrono::steady_clock::time_point g_deadline;

void interrupt_after_deadline(lua_State* L, int gc) {
  if (gc >= 0) return;  // garbage-collector safepoints cannot raise errors
  if (std::chrono::steady_clock::now() > g_deadline) {
    // Switched off before raising, so the callback does not fire again while the error unwinds.
    lua_callbacks(L)->interrupt = nullptr;
    luaL_error(L, "script time limit exceeded");
  }
}

}  // namespace

TEST(LuauRuntime, CompilesAndCallsAFunctionInASandboxedThread) {
  LuaState state = new_sandboxed_state();
  // The new thread stays on the main state's stack, which keeps the collector from taking it.
  lua_State* thread = lua_newthread(state.get());
  // Gives the thread its own global table, which reads through to the shared one but takes all
  // writes itself.
  luaL_sandboxthread(thread);

  ASSERT_EQ(load_chunk(thread,
                       "function ratio(a, b) return a / b end\n"
                       "shared_value = 7\n",
                       "=valve"),
            "");
  // Loading only pushes the chunk; running it is what defines `ratio` and `shared_value`.
  ASSERT_EQ(lua_pcall(thread, 0, 0, 0), LUA_OK) << lua_tostring(thread, -1);

  lua_getglobal(thread, "ratio");
  lua_pushnumber(thread, 5.0);
  lua_pushnumber(thread, 2.0);
  ASSERT_EQ(lua_pcall(thread, 2, 1, 0), LUA_OK) << lua_tostring(thread, -1);
  EXPECT_DOUBLE_EQ(lua_tonumber(thread, -1), 2.5);
  lua_pop(thread, 1);

  // Globals written by the thread stay in the thread's own environment.
  lua_getglobal(state.get(), "shared_value");
  EXPECT_TRUE(lua_isnil(state.get(), -1));
}

TEST(LuauRuntime, SandboxProtectsBuiltinLibraries) {
  LuaState state = new_sandboxed_state();
  lua_State* thread = lua_newthread(state.get());
  luaL_sandboxthread(thread);
  ASSERT_EQ(load_chunk(thread, "math.floor = nil\n", "=tamper"), "");
  EXPECT_NE(lua_pcall(thread, 0, 0, 0), LUA_OK);
}

TEST(LuauRuntime, InterruptStopsAnEndlessLoop) {
  LuaState state = new_sandboxed_state();
  lua_State* thread = lua_newthread(state.get());
  luaL_sandboxthread(thread);
  ASSERT_EQ(load_chunk(thread, "local n = 0\nwhile true do n = n + 1 end\n", "=endless"), "");

  g_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  // Callbacks belong to the whole VM, so setting one through the main state also covers the
  // thread.
  lua_callbacks(state.get())->interrupt = interrupt_after_deadline;
  int status = lua_pcall(thread, 0, 0, 0);
  ASSERT_EQ(status, LUA_ERRRUN);
  EXPECT_NE(std::string(lua_tostring(thread, -1)).find("script time limit exceeded"), std::string::npos);
}

TEST(LuauRuntime, SyntaxErrorIsReportedByTheLoader) {
  LuaState state = new_sandboxed_state();
  // The chunk name turns up in the message, which tells a user which script is at fault.
  std::string error = load_chunk(state.get(), "function (", "=broken");
  EXPECT_NE(error.find("broken"), std::string::npos) << error;
}
