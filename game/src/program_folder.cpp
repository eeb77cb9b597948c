#include "tarvelo/game/program_folder.h"

#include <sstream>
#include <system_error>

#include "tarvelo/platform/child_process.h"
#include "tarvelo/platform/executable_path.h"
#include "tarvelo/viewer/shell/settings_store.h"

namespace tarvelo::game {

std::filesystem::path program_folder(const char* first_argument) {
  if (auto exe = platform::executable_path(); !exe.empty()) return exe.parent_path();
  std::error_code error;
  const std::filesystem::path given = first_argument ? first_argument : "";
  return std::filesystem::absolute(given, error).parent_path();
}

std::filesystem::path update_download_folder() { return viewer::settings_folder_cached() / "update"; }
std::filesystem::path old_files_list_path() { return update_download_folder() / "old_files.txt"; }

bool start_program(const std::filesystem::path& program, std::string_view arguments) {
  std::vector<std::string> list;
  std::istringstream words{std::string(arguments)};
  for (std::string word; words >> word;) list.push_back(word);
  int error = 0;
  auto child = platform::ChildProcess::spawn(program.string(), list, &error);
  if (!child) return false;
  child->leave_running();
  return true;
}

}  // namespace tarvelo::game
