#pragma once
// Registers the ACE tool with the desktop of the current user (freedesktop desktop entries, a MIME
// type for .ace and its default application) under the user's data folder, and takes it away again.
#include <filesystem>
#include <string>

namespace tarvelo::tools {

// XDG_DATA_HOME when it is an absolute path, else ~/.local/share; empty when neither is known.
std::filesystem::path user_data_folder();

// True when every file was written.
bool register_shell(const std::filesystem::path& program);
void unregister_shell();

// The desktop-entry Exec form of one argument: quoted, with the characters the format reserves escaped.
std::string desktop_exec_argument(const std::string& argument);

}  // namespace tarvelo::tools
