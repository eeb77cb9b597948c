/*
 * Answers one request at a time through a shared view that holds a header and a payload. serve
 * checks the header, decodes the payload, calls the session's handler and encodes the answer into
 * a private buffer, which is copied over the request at the end. The reply header carries the
 * status, the payload length and the text the session has gathered. Shutdown is the one request
 * that makes serve return false.
 */
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <tarvelo/dllhost/outputs_codec.h>
#include <tarvelo/dllhost/protocol.h>
#include <tarvelo/dllhost/request_codec.h>

#include "tarvelo/dllhost/host/serve_requests.h"

namespace tarvelo::dllhost {

namespace {

// Units of host text per reply; the rest waits for the next one.
constexpr std::size_t REPLY_TEXT_UNITS = TEXT_UNITS - 1;

// Decodes, calls the handler unless the decoding failed, and encodes whatever the out-record holds.
template <class Request, class Out, class Read, class Handle, class Write>
std::int32_t answer(Reader& reader, Writer& writer, Read read, Handle handle, Write write) {
  // Both records start value-initialised, so even after a failed decoding there is a defined
  // answer to encode.
  Request request{};
  Out out{};
  read(reader, request);
  // The handler does not run on a request that was too short for its record.
  const bool ok = !reader.overflow() && handle(request, out);
  write(writer, out, request);
  return ok ? STATUS_DONE : STATUS_FAILED;
}

}  // namespace

// The buffer is left as it comes: only what a reply writes is ever copied out.
RequestServer::RequestServer(DllSession& session)
    : session_(session), buffer_(new std::uint8_t[MAX_PAYLOAD]) {}

RequestServer::~RequestServer() = default;

bool RequestServer::serve(void* view) {
  ViewHeader& header = *view_header(view);
  if (!request_header_valid(header)) {
    // This reply has no payload and takes no text from the session, so that text stays there for a
    // later reply. Returning true keeps the server going.
    write_reply_header(header, STATUS_PROTOCOL_MISMATCH, 0, u"protocol mismatch");
    return true;
  }
  const std::uint32_t code = header.request;
  // The length comes from the other side, so it is capped at what the payload area can hold.
  Reader reader(view_payload(view), std::min(header.request_length, MAX_PAYLOAD));
  // Writing into the own buffer leaves the request whole in the view until the answer is complete.
  Writer writer(buffer_.get(), MAX_PAYLOAD);
  std::int32_t status = STATUS_DONE;
  bool encoded = false;  // replies whose size depends on their content
  DllSession& s = session_;
  // Requests 3, 4 and 8 all answer the Outputs record.
  auto with_outputs = [&]<class Q>(void (*read)(Reader&, Q&),
                                   bool (DllSession::*handle)(const Q&, OutputsRecord&)) {
    // Q is deduced from both the reader and the handler, so a pair that does not belong together
    // will not compile.
    encoded = true;
    return answer<Q, OutputsRecord>(
        reader, writer, read, [&](const Q& q, OutputsRecord& out) { return (s.*handle)(q, out); },
        [](Writer& w, const OutputsRecord& out, const Q&) { write_outputs(w, out.units, out.values); });
  };
  switch (static_cast<Request>(code)) {
    case Request::hello:
      write_hello_reply(writer, static_cast<std::uint32_t>(::getpid()));
      break;
    case Request::load:
      encoded = true;
      status = answer<LoadRequest, std::vector<LoadedDll>>(
          reader, writer, read_load_request, [&](auto& q, auto& out) { return s.load(q, out); },
          [](Writer& w, const auto& out, const auto&) { write_load_reply(w, out); });
      break;
    case Request::enter:
      status = with_outputs(read_enter_request, &DllSession::enter);
      break;
    case Request::frame:
      status = with_outputs(read_frame_request, &DllSession::run_frame);
      break;
    case Request::layout:
      status = with_outputs(read_layout_request, &DllSession::set_layout);
      break;
    case Request::can_switch:
      status = answer<SwitchQuery, std::uint8_t>(
          reader, writer, [](Reader& r, SwitchQuery& q) { r.raw(q); },
          [&](auto& q, auto& out) { return s.can_switch(q, out); },
          [](Writer& w, std::uint8_t out, const auto&) { w.u8(out); });
      break;
    case Request::switch_control:
      // The control record follows whatever the handler answered.
      status = answer<SwitchCommand, std::uint8_t>(
          reader, writer, [](Reader& r, SwitchCommand& c) { r.raw(c); },
          [&](auto& c, auto& out) { return s.switch_control(c, out); },
          [&](Writer& w, std::uint8_t out, const SwitchCommand& c) {
            // The record is fetched while encoding, after the handler has run, so it shows the
            // control as the command left it.
            write_switch_reply(w, SwitchReply{out, s.control_record(c.unit, c.control)});
          });
      break;
    case Request::shutdown:
      // The header is written here because the common ending below returns true.
      write_reply_header(header, STATUS_DONE, 0, session_.take_text(REPLY_TEXT_UNITS));
      return false;
    default:
      status = STATUS_UNKNOWN_REQUEST;
      break;
  }
  // A reply that did not fit gets this status even when its handler had failed.
  if (encoded && writer.overflow()) status = STATUS_REPLY_TOO_LARGE;
  // A failed request still sends its encoded record; an unknown one sends no payload.
  const std::uint32_t length = status == STATUS_UNKNOWN_REQUEST ? 0 : writer.length();
  std::memcpy(view_payload(view), buffer_.get(), length);
  // Comes last, so that the payload is in place before the header describes it, and the text
  // includes what the handler added.
  write_reply_header(header, status, length, session_.take_text(REPLY_TEXT_UNITS));
  return true;
}

}  // namespace tarvelo::dllhost
