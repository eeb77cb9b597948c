#include "tarvelo/dllhost/host/serve_requests.h"

#include <climits>

#include <tarvelo/dllhost/object_names.h>
#include <tarvelo/dllhost/protocol.h>
#include <tarvelo/platform/fifo_event.h>
#include <tarvelo/platform/pidfd.h>
#include <tarvelo/platform/shared_memory.h>

#include "tarvelo/dllhost/host/host_text.h"

namespace tarvelo::dllhost {

int serve_requests(std::u16string_view name, std::uint32_t parent_pid) {
  constexpr int CANNOT_OPEN = 3;
  const std::string key = object_key(wide_to_utf8(name));
  if (key.empty()) return CANNOT_OPEN;
  // Anyone may make names in the shared folder: only this user's objects of the right kind count.
  auto view = platform::SharedMemory::open(view_object(key), VIEW_SIZE, nullptr);
  if (!view) return CANNOT_OPEN;
  auto request_event = platform::FifoEvent::open(request_fifo(key), nullptr);
  auto reply_event = platform::FifoEvent::open(reply_fifo(key), nullptr);
  // Without a parent to watch the host ends only through request 6.
  platform::UniqueFd parent;
  if (parent_pid != 0 && parent_pid <= INT_MAX) parent = platform::open_pidfd(static_cast<pid_t>(parent_pid));
  if (!request_event || !reply_event) return CANNOT_OPEN;

  DllSession session;
  // The client reads it when this process ends or stops answering inside a DLL.
  session.set_call_record(view_call(view->data()));
  RequestServer server(session);
  for (;;) {
    // A request that is there is served before the parent's end is looked at.
    if (request_event->wait(parent ? parent.get() : -1, -1) != platform::WaitResult::signalled) return 0;
    const bool go_on = server.serve(view->data());
    reply_event->signal();
    if (!go_on) return 0;
  }
}

}  // namespace tarvelo::dllhost
