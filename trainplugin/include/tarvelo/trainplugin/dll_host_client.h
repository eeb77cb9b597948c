#pragma once
// The simulator's end of the DLL host protocol: starts one tarvelo-dllhost32 process, owns the
// shared view and the two events, sends one request at a time and waits for its reply, the host's
// end or the request's time-out, and turns every failure into one short text. It knows nothing of
// what the payloads mean. Used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <tarvelo/dllhost/outputs.h>
#include <tarvelo/dllhost/requests.h>

#include "tarvelo/trainplugin/legacy_consist.h"

namespace tarvelo::trainplugin {

// "tarvelo-dllhost32" in the folder of the running program.
std::filesystem::path default_dllhost_path();

class DllHostClient {
 public:
  static constexpr std::uint32_t DEFAULT_TIMEOUT_MS = 3000;
  static constexpr std::uint32_t HELLO_TIMEOUT_MS = 10000;
  static constexpr std::uint32_t LONG_TIMEOUT_MS = 20000;  // load, enter, layout
  static constexpr std::uint32_t SHUTDOWN_TIMEOUT_MS = 2000;

  // Starts the host at `host_path` (empty: the default) and shakes hands with it. On failure:
  // nothing, with the reason in `error` (when given), and nothing left behind.
  static std::unique_ptr<DllHostClient> start(std::string* error = nullptr,
                                              const std::filesystem::path& host_path = {});

  DllHostClient(const DllHostClient&) = delete;
  DllHostClient& operator=(const DllHostClient&) = delete;
  // Shuts the host down (request 6), ends it if it lingers, and collects it.
  ~DllHostClient();

  // Each request returns false on failure, the reason in `last_error`. A reply is decoded into the
  // output before its status is looked at, so a failed request may still have changed it.
  bool request_load(const dllhost::LoadRequest& request, std::vector<dllhost::LoadedDll>& loaded);
  bool request_enter(const dllhost::EnterRequest& request, LegacyConsist::Outputs& outputs,
                     dllhost::ConsistValues& values);
  bool request_frame(const dllhost::FrameState& request, LegacyConsist::Outputs& outputs,
                     dllhost::ConsistValues& values);
  bool request_can_switch(const dllhost::SwitchQuery& query, bool& answer);
  bool request_switch(const dllhost::SwitchCommand& command, std::uint8_t& moved,
                      dllhost::ControlRecord& control);
  bool request_layout(const dllhost::LayoutRequest& request, LegacyConsist::Outputs& outputs,
                      dllhost::ConsistValues& values);

  // Sets the last error, stops the client for good and kills the host; does not wait.
  void kill(std::string text);
  // The host's texts of all answered requests since the last call, one after the other.
  std::string take_log();
  bool running() const;
  const std::string& last_error() const;

 private:
  struct Impl;
  DllHostClient();
  bool hello(dllhost::HelloReply& reply);
  bool request_shutdown();

  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::trainplugin
