/*
 * Works out where the running program and its update files live, and starts another program that
 * stays alive on its own. The executable's own path comes first; the first command-line argument
 * is only the fallback.
 */
#include "tarvelo/game/program_folder.h"

#include <system_error>

#include "tarvelo/platform/child_process.h"
#include "tarvelo/platform/executable_path.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::game {

std::filesystem::path program_folder(const char* first_argument) {
  if (auto exe = platform::executable_path(); !exe.empty()) return exe.parent_path();
  std::error_code error;
  // A null argument becomes an empty path here, because building a path from a null pointer is
  // undefined.
  const std::filesystem::path given = first_argument ? first_argument : "";
  return std::filesystem::absolute(given, error).parent_path();
}

std::filesystem::path update_download_folder() { return viewer::settings_folder_cached() / "update"; }
std::filesystem::path old_files_list_path() { return update_download_folder() / "old_files.txt"; }

bool start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  // Absolute, so that the change of folder cannot make a relative name point elsewhere.
  std::error_code ignored;
  // The parent of this path is also handed to the child, so it must be whole.
  const std::filesystem::path whole = std::filesystem::absolute(program, ignored);
  int error = 0;
  auto child =
      platform::ChildProcess::spawn(whole.string(), arguments, &error, -1, whole.parent_path().string());
  if (!child) return false;
  child->leave_running();
  return true;
}

}  // namespace tarvelo::game
