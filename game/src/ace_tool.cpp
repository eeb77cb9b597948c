#include "tarvelo/game/ace_tool.h"

#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "tarvelo/platform/child_process.h"

namespace tarvelo::game {

namespace fs = std::filesystem;

fs::path find_ace_tool(const fs::path& game_folder) {
  if (game_folder.empty()) return {};
  const fs::path candidates[] = {
      game_folder / "tarvelo-ace",
      game_folder / "tools" / "tarvelo-ace",
      game_folder.parent_path().parent_path() / "tools" / "ace" / "Release" / "tarvelo-ace",
  };
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    // A folder of that name (the tool's sources) is no tool.
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

std::uint32_t run_and_wait(const fs::path& tool, const std::vector<std::string>& arguments, int timeout_ms) {
  if (tool.empty()) return ace_tool_failed;
  int error = 0;
  std::optional<platform::ChildProcess> child =
      platform::ChildProcess::spawn(tool.string(), arguments, &error);
  if (!child) return ace_tool_failed;
  if (const std::optional<int> code = child->wait(timeout_ms)) return static_cast<std::uint32_t>(*code);
  // The handle's end would kill it: a waiter of its own lets it finish and collects it.
  std::thread([process = std::move(*child)]() mutable { process.wait(-1); }).detach();
  return ace_tool_failed;
}

}  // namespace tarvelo::game
