#pragma once
// The panel probe's requests on the dispatcher's console over a client that echoes, consist files
// as placing requests, and the file chooser's listing and answer.

#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/panels/console/dispatcher_console.h"

#include "echo_play_client.h"
#include "request_family.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::viewer {
class TrainView;
}

namespace tarvelo::tools {

class ConsoleRequests final : public RequestFamily {
 public:
  ConsoleRequests(std::shared_ptr<core::Vfs> vfs, viewer::TrainView& trains)
      : vfs_(std::move(vfs)), trains_(trains) {
    console_.inputs = &inputs_;
  }
  std::optional<std::string> answer(std::string_view line,
                                    const std::vector<std::string_view>& fields) override;

 private:
  net::ConsoleState& state();
  std::string console_frame();
  std::string consist(const std::string& name) const;
  std::string open(const std::vector<std::string_view>& fields);

  std::shared_ptr<core::Vfs> vfs_;
  viewer::TrainView& trains_;
  viewer::testing::EchoPlayClient client_;
  viewer::DispatcherConsole console_;
  viewer::QueuedInputs inputs_;
  bool drawn_ = false;
};

}  // namespace tarvelo::tools
