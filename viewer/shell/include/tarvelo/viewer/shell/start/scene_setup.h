#pragma once
// What the start-up hands a scene factory: the content file system and where the content lies.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/net/message.h"

namespace tarvelo::formats {
struct Activity;
}  // namespace tarvelo::formats

namespace tarvelo::net {
struct Snapshot;
class RtsConnection;
}  // namespace tarvelo::net

namespace tarvelo::viewer {

struct SceneSetup {
  std::shared_ptr<core::Vfs> vfs;
  std::filesystem::path content_root;
  core::VirtualPath target;
  bool hot_reload = false;                         // the watchers run; changed files are reloaded
  std::shared_ptr<const net::Snapshot> snapshot;   // the server's or "--mp-snapshot"'s; null when none
  std::shared_ptr<net::RtsConnection> connection;  // a network game's; null offline
  std::vector<net::Message> leftovers;  // came after the world in the join's last poll; applied first
  bool console = false;                 // logged in as a dispatcher's console
  std::shared_ptr<const formats::Activity> activity;  // null when none
  core::VirtualPath activity_file;                    // empty when none
  // The player's start: a consist on a path, how it starts and where he is put.
  std::string consist;
  std::string path;
  std::int32_t start_mode = -1;  // 0 cold, 1 on, -1 not given
  std::int32_t spawn = 0;        // 1 cab, 2 car, 3 above
  std::filesystem::path situation;
  std::string save_situation;
  bool track_control = false;  // the track control window opens at once
};

}  // namespace tarvelo::viewer
