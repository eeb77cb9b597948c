#pragma once
// The probe's request table: each family of requests lives in a file of its own and hands the
// table its entries.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ImGuiContext;

namespace tarvelo::game {
class Launcher;
}  // namespace tarvelo::game

namespace tarvelo::tools {

struct MenuProbe {
  game::Launcher& launcher;
  ImGuiContext* imgui = nullptr;  // 1600 x 900, font atlas built, no window
};

// `rest` is the line after the request's name and one space; the answer has no final line feed.
using MenuRequest = std::function<std::string(MenuProbe& probe, std::string_view rest)>;

struct MenuRequestEntry {
  std::string_view name;
  MenuRequest answer;
};

// The state, the lists, the widget functions, the command lines and the play road.
std::vector<MenuRequestEntry> state_requests();
// What the window draws.
std::vector<MenuRequestEntry> drawing_requests();
// The updater's menu side.
std::vector<MenuRequestEntry> update_requests();

}  // namespace tarvelo::tools
