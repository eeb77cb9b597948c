/*
 * Runs the menu's launcher without a window and serves it line by line until the input ends. Three
 * families of requests are joined into one table; each line is split at its first space, and the
 * entry of that name gets the rest. An unknown name is answered with an error and does not end the
 * loop.
 */
#include "tarvelo/tools/menu_probe.h"

#include <imgui.h>

#include <istream>
#include <ostream>

#include "menu_requests.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"

namespace tarvelo::tools {

int run_menu_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  if (args.empty()) {
    err << "usage: tarvelo-menu-probe FOLDER\n";
    return 2;
  }
  ImGuiContext* context = viewer::create_headless_imgui(1600, 900);
  int code = 0;
  {
    // The inner block ends the launcher's life before the ImGui context is destroyed.
    game::Launcher launcher(args.front());
    MenuProbe probe{launcher, context};
    std::vector<MenuRequestEntry> table = state_requests();
    for (MenuRequestEntry& entry : drawing_requests()) table.push_back(std::move(entry));
    for (MenuRequestEntry& entry : update_requests()) table.push_back(std::move(entry));
    for (std::string line; std::getline(in, line);) {
      // Input with CR LF line ends would otherwise leave a CR in the name or the text.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::size_t space = line.find(' ');
      const std::string_view name = std::string_view(line).substr(0, space);
      const std::string_view rest =
          space == std::string::npos ? std::string_view{} : std::string_view(line).substr(space + 1);
      std::string answer = "error unknown request " + std::string(name);
      for (const MenuRequestEntry& entry : table)
        if (entry.name == name) {
          answer = entry.answer(probe, rest);
          break;
        }
      // Flushed each time, since a caller may wait for this answer before it sends the next line.
      out << answer << '\n' << std::flush;
    }
  }
  ImGui::DestroyContext(context);
  return code;
}

}  // namespace tarvelo::tools
