#pragma once
// One Luau script in a sandbox: its own state with a capped allocator, a thread with a writable
// global table over the read-only shared one, and a wall-clock budget for every protected call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct lua_State;

namespace tarvelo::simulation {

struct BrakeScriptText {
  std::string name;
  std::string bytecode;
};

// Empty with a text in `error` ("<name>: ..." or "<name>:<line>: ...") when it does not compile.
std::optional<BrakeScriptText> compile_luau(std::string_view source, std::string name, std::string& error);

// The disarmed deadline.
constexpr int64_t no_deadline() { return INT64_MAX; }

// Installed in every host's state: stops the running script once its deadline has passed.
void luau_interrupt(lua_State* state, int gc);

class LuauHost {
 public:
  static constexpr int64_t kBudgetMs = 200;
  static constexpr size_t kMemoryLimit = 16u << 20;

  // Too small a memory limit leaves the host without a state.
  explicit LuauHost(size_t memory_limit = kMemoryLimit);
  ~LuauHost();
  LuauHost(const LuauHost&) = delete;
  LuauHost& operator=(const LuauHost&) = delete;

  // Loads the bytecode and runs its main body once under the budget.
  bool load(const BrakeScriptText& script, std::string& error);
  // Calls the function pushed below its `arguments` in protected mode under the budget.
  bool call(int arguments, int results, std::string& error);
  // The thread every load and call runs in; null without a state.
  lua_State* state() const;
  // Frees the record without closing the state.
  void release_state();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::simulation
