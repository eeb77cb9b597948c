// The script host: compile messages, the time budget, the sandbox and the memory cap.
#include "tarvelo/simulation/brakes/luau_host.h"

#include <gtest/gtest.h>
#include <lua.h>

#include <chrono>
#include <string>

namespace tarvelo::simulation {
namespace {

// Keeps the host alive after loading, so a test can go on to call the script's functions and read
// its globals.
struct Loaded {
  LuauHost host;
  std::string error;
  bool ok = false;
};

// Returns nothing because ASSERT_TRUE needs a void function. A failed compile ends only this
// helper; callers learn from `ok` whether the script loaded, and some expect that it did not.
void load(Loaded& l, const std::string& source, const std::string& name = "valve.lua") {
  auto text = compile_luau(source, name, l.error);
  ASSERT_TRUE(text) << l.error;
  l.ok = l.host.load(*text, l.error);
}

// Looks the function up at the time of the call and passes no arguments and takes no results, so a
// script shows its effect through globals or an error.
bool call_global(LuauHost& host, const char* name, std::string& error) {
  lua_getglobal(host.state(), name);
  return host.call(0, 0, error);
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(LuauHost, CompileErrorsReadAsNameLineMessage) {
  std::string error;
  EXPECT_FALSE(compile_luau("function (", "bad.lua", error));
  // A search from the end limited to position 0 is a test for a prefix: the message must begin
  // with name and line.
  EXPECT_EQ(error.rfind("bad.lua:1: ", 0), 0u) << error;
}

TEST(LuauHost, EndlessMainBodyFailsToLoadAfterTheBudget) {
  Loaded l;
  const auto start = std::chrono::steady_clock::now();
  load(l, "local n = 0\nwhile true do n = n + 1 end\n", "spin.lua");
  const double took = seconds_since(start);
  EXPECT_FALSE(l.ok);
  EXPECT_EQ(l.error, "spin.lua:2: the script ran past its time limit");
  // The lower bound shows that the loop really ran until its budget was spent; the upper one
  // leaves room for a slow machine.
  EXPECT_GE(took, 0.19);
  EXPECT_LT(took, 1.0);
}

TEST(LuauHost, EndlessCallFailsOnlyThatCall) {
  Loaded l;
  load(l, "count = 0\nfunction spin() while true do end end\nfunction tick() count = count + 1 end\n");
  ASSERT_TRUE(l.ok) << l.error;
  std::string error;
  EXPECT_FALSE(call_global(l.host, "spin", error));
  EXPECT_NE(error.find("the script ran past its time limit"), std::string::npos) << error;
  // The time budget starts anew with each call, and the thread and its globals outlive the stopped
  // one, so both ticks count.
  EXPECT_TRUE(call_global(l.host, "tick", error)) << error;
  EXPECT_TRUE(call_global(l.host, "tick", error)) << error;
  lua_getglobal(l.host.state(), "count");
  EXPECT_EQ(lua_tonumber(l.host.state(), -1), 2);
  lua_pop(l.host.state(), 1);
}

TEST(LuauHost, ErrorValuesAndTheSandbox) {
  struct Case {
    const char* body;
    const char* error;  // empty: the call succeeds
  } cases[] = {
      {"error({})", "a Luau error"},
      {"string.x = 1", "attempt to modify a readonly table"},
      {"math = 5", ""},
      {"error('plain')", "valve.lua:1: plain"},
  };
  for (const Case& c : cases) {
    // A new host for each body, so an assignment to `math` cannot reach the next case.
    Loaded l;
    // The body stays on the first line, which is why the plain error reads valve.lua:1.
    load(l, std::string("function f() ") + c.body + " end\n");
    ASSERT_TRUE(l.ok) << l.error;
    std::string error;
    const bool ok = call_global(l.host, "f", error);
    if (*c.error == 0) {
      EXPECT_TRUE(ok) << c.body << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.body;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.body << ": " << error;
    }
  }
  // A global named like a library shadows it in this thread only.
  Loaded l;
  load(l, "math = 5\n");
  ASSERT_TRUE(l.ok) << l.error;
  lua_getglobal(l.host.state(), "math");
  EXPECT_EQ(lua_tonumber(l.host.state(), -1), 5);
  lua_pop(l.host.state(), 1);
  // A second host still finds the real library under that name.
  Loaded other;
  load(other, "x = math.floor(2.5)\n");
  EXPECT_TRUE(other.ok) << other.error;
}

TEST(LuauHost, AllocationsEndAtTheCap) {
  Loaded l;
  // The string asks for 2^30 bytes, one GiB, in a single piece.
  load(l, "function big() local s = string.rep('x', 2^30) return #s end\nfunction small() return 1 end\n");
  ASSERT_TRUE(l.ok) << l.error;
  std::string error;
  EXPECT_FALSE(call_global(l.host, "big", error));
  // The failed allocation costs only its own call; the host can still run scripts.
  EXPECT_TRUE(call_global(l.host, "small", error)) << error;
}

TEST(LuauHost, WithoutAStateLoadsNothing) {
  // Built with 0, the host has no state. Compiling does not need one, so only the load fails, and
  // its message still carries the script's name.
  LuauHost host(0);
  EXPECT_EQ(host.state(), nullptr);
  std::string error;
  auto text = compile_luau("x = 1", "gone.lua", error);
  ASSERT_TRUE(text);
  EXPECT_FALSE(host.load(*text, error));
  EXPECT_EQ(error, "gone.lua: no Luau state");
}

}  // namespace
}  // namespace tarvelo::simulation
