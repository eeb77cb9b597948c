#pragma once
// Serve mode: opens the view and the two events that the client made (only this user's, of the
// right kind and size), watches the parent through a process descriptor, and answers one request
// at a time until request 6, the parent's end or a failed wait.

#include <cstdint>
#include <memory>
#include <string_view>

#include "tarvelo/dllhost/host/dll_session.h"

namespace tarvelo::dllhost {

// The exit code: 3 when an object cannot be opened, 0 when serving ended.
int serve_requests(std::u16string_view name, std::uint32_t parent_pid);

// Answers the requests found in a view, one at a time, from its own reply buffer.
class RequestServer {
 public:
  explicit RequestServer(DllSession& session);
  ~RequestServer();
  RequestServer(const RequestServer&) = delete;
  RequestServer& operator=(const RequestServer&) = delete;

  // Answers the request in the view (status, reply, host text); false when it was request 6.
  bool serve(void* view);

 private:
  DllSession& session_;
  std::unique_ptr<std::uint8_t[]> buffer_;
};

}  // namespace tarvelo::dllhost
