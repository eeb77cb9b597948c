#!/usr/bin/env python3
"""A stand-in for tarvelo-dllhost32 in serve mode, for the tests of the host client.

    stand_in_host.py --serve <name> --parent <pid>

It opens the view and the two FIFOs that the client made, as the host does, and answers requests
through the protocol codec of dllhost_wire.py. The environment picks its behaviour:

    TARVELO_STAND_IN          one word, 'normal' when not set (see BEHAVIOURS)
    TARVELO_STAND_IN_REPORT   a file that gets one line at start: argv, pid and open descriptors
    TARVELO_STAND_IN_RECORD   a file that gets every request but 1 and 6: u32 code, u32 length and
                              the payload bytes

'normal' answers every request: 2 with one loaded entry per unit DLL, 3, 4 and 8 with one unit
output per car (or unit) that echoes what came in, 5 with whether the position is odd, 7 with the
command echoed in a control record, 6 and then it ends with exit code 0.
"""

import mmap
import os
import select
import signal
import struct
import sys
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "dllhost", "tests", "tools"))
import dllhost_wire as wire  # noqa: E402

BEHAVIOURS = {
    "normal": "answers everything",
    "exit-at-start": "ends with exit code 3 before opening anything, as a host without its objects",
    "eighth": "hello with 0xDEADBEEF as its last value",
    "layout95": "hello with 95 where the car state size 96 belongs",
    "silent-hello": "never answers the hello",
    "status-1": "request 4 gets status -1 and an Outputs reply with one unit output",
    "empty5": "request 5 gets status 0 and no reply bytes",
    "texts": "the n-th request 4 gets the host text 'a', 'b', ... in turn",
    "full-text": "request 4 fills the whole text area with 'x', no 0 unit",
    "diesel17": "request 4 gets a unit output with 17 diesel records",
    "kill4": "kills itself (SIGKILL) during request 4",
    "exit4": "ends with exit code 3 during request 4",
    "silent4": "never answers request 4",
    "ignore6": "never answers request 6 and keeps running",
    "linger6": "answers request 6 but keeps running",
    "fail8": "request 8 gets status -1 and the empty Outputs reply",
}


def report(path):
    fds = [fd for fd in range(3, 1024) if os.path.exists("/proc/self/fd/%d" % fd)]
    with open(path, "a") as f:
        f.write(repr({"argv": sys.argv[1:], "pid": os.getpid(), "fds": fds}) + "\n")


def wait_for_parent_end(parent):
    select.select([parent], [], [])
    sys.exit(0)


class View:
    def __init__(self, view):
        self.view = view

    def header(self):
        magic = bytes(self.view[0:4])
        version, code, _status, length = struct.unpack_from("<IIiI", self.view, 4)
        return magic, version, code, min(length, wire.MAX_PAYLOAD)

    def payload(self, length):
        return bytes(self.view[wire.PAYLOAD_OFFSET:wire.PAYLOAD_OFFSET + length])

    def answer(self, status, reply=b"", text="", raw_text=None):
        self.view[wire.PAYLOAD_OFFSET:wire.PAYLOAD_OFFSET + len(reply)] = reply
        struct.pack_into("<i", self.view, 12, status)
        struct.pack_into("<I", self.view, 20, len(reply))
        units = raw_text if raw_text is not None else text.encode("utf-16-le") + b"\0\0"
        self.view[wire.TEXT_OFFSET:wire.TEXT_OFFSET + len(units)] = units


def unit_output(index, ready=True):
    u = wire.default_unit_output()
    u["dll_ready"] = ready
    u["sound_triggers"] = [index]
    return u


def outputs_reply(units, **values):
    o = wire.empty_outputs()
    o["units"] = units
    o.update(values)
    return wire.encode(wire.write_outputs, o)


def serve(mode, view, payload_of, code, count):
    """The status, reply bytes and text of one request, or None to leave it unanswered."""
    if code == 1:
        if mode == "silent-hello":
            return None
        if mode == "layout95":
            return 0, wire.hello_reply(sizes=(95, 92, 20, 28, 32, 12)), ""
        return 0, wire.hello_reply(last=0xDEADBEEF if mode == "eighth" else None), ""
    if code == 2:
        q = wire.read_load_request(wire.Reader(payload_of()))
        dlls = [{"name": u["dll_path"], "status": 0, "info": wire.DLL_INFO.full({"slots": tuple(range(22))})}
                for u in q["units"] if u["dll_path"]]
        return 0, wire.encode(wire.write_load_reply, dlls), ""
    if code == 3:
        q = wire.read_enter_request(wire.Reader(payload_of()))
        states = [wire.UNIT_BRAKE_STATE.full({"brake_pipe": c["brake_pipe"], "main_reservoir": c["main_reservoir"]})
                  for c in q["cars"]]
        units = [unit_output(i, i == q["unit"]) for i in range(len(q["cars"]))]
        return 0, outputs_reply(units, brake_states=states), "entered %d" % q["unit"]
    if code == 4:
        if mode == "kill4":
            os.kill(os.getpid(), signal.SIGKILL)
        if mode == "exit4":
            sys.exit(3)
        if mode == "silent4":
            return None
        if mode == "status-1":
            return -1, outputs_reply([unit_output(0)]), ""
        if mode == "diesel17":
            u = wire.default_unit_output()
            u["diesel_parts"] = [wire.DIESEL_PART.full()] * 17
            return 0, outputs_reply([u]), ""
        f = wire.read_frame_state(wire.Reader(payload_of()))
        reply = outputs_reply([unit_output(i) for i in range(len(f["cars"]))],
                              code6_value=f["control_holder"], track_item_distance=f["look_ahead"],
                              tape_changed=1, tape_started=1, tape_unit=len(f["items_ahead"]))
        if mode == "texts":
            return 0, reply, chr(ord("a") + count - 1)
        if mode == "full-text":
            return 0, reply, None
        return 0, reply, ""
    if code == 5:
        if mode == "empty5":
            return 0, b"", ""
        q = wire.SWITCH_QUERY.unpack(payload_of()[:12].ljust(12, b"\0"))
        return 0, bytes([q["position"] % 2]), ""
    if code == 7:
        c = wire.SWITCH_COMMAND.unpack(payload_of()[:16].ljust(16, b"\0"))
        record = wire.CONTROL_RECORD.pack({"settled": int(c["value"]), "commanded": c["mode"],
                                           "switch_64": c["unit"], "flags": c["control"],
                                           "position": c["value"]})
        return 0, b"\1" + record, ""
    if code == 8:
        if mode == "fail8":
            return -1, outputs_reply([]), "layout refused"
        q = wire.read_layout_request(wire.Reader(payload_of()))
        layout = [u for t in q["trains"] for u in t["units"]]
        units = [unit_output(i, u["source"] >= 0) for i, u in enumerate(layout)]
        return 0, outputs_reply(units), "layout of %d trains" % len(q["trains"])
    return -2, b"", ""


def main():
    mode = os.environ.get("TARVELO_STAND_IN", "normal")
    if os.environ.get("TARVELO_STAND_IN_REPORT"):
        report(os.environ["TARVELO_STAND_IN_REPORT"])
    if len(sys.argv) != 5 or sys.argv[1] != "--serve" or sys.argv[3] != "--parent" or mode not in BEHAVIOURS:
        return 1
    if mode == "exit-at-start":
        return 3
    name = sys.argv[2]
    key = name[len("Local\\"):] if name.startswith("Local\\") else name
    shm = os.open("/dev/shm/" + key, os.O_RDWR | os.O_CLOEXEC)
    view = View(mmap.mmap(shm, wire.VIEW_SIZE))
    fifo_flags = os.O_RDWR | os.O_NONBLOCK | os.O_CLOEXEC
    req = os.open("/dev/shm/%s.req" % key, fifo_flags)
    rep = os.open("/dev/shm/%s.rep" % key, fifo_flags)
    parent = os.pidfd_open(int(sys.argv[4]))
    poller = select.poll()
    poller.register(req, select.POLLIN)
    poller.register(parent, select.POLLIN)
    counts = {}
    while True:
        ready = dict(poller.poll())
        if req not in ready:
            return 0  # the client has ended
        try:
            os.read(req, 1)
        except BlockingIOError:
            continue
        magic, version, code, length = view.header()
        if magic != b"TDLH" or version != 10:
            view.answer(-100, b"", "protocol mismatch")
            os.write(rep, b"\1")
            continue
        counts[code] = counts.get(code, 0) + 1
        if code == 6:
            if mode == "ignore6":
                wait_for_parent_end(parent)
            view.answer(0)
            os.write(rep, b"\1")
            if mode == "linger6":
                wait_for_parent_end(parent)
            return 0
        if os.environ.get("TARVELO_STAND_IN_RECORD") and code != 1:
            with open(os.environ["TARVELO_STAND_IN_RECORD"], "ab") as f:
                f.write(struct.pack("<II", code, length) + view.payload(length))
        answer = serve(mode, view, lambda: view.payload(length), code, counts[code])
        if answer is None:
            wait_for_parent_end(parent)
        status, reply, text = answer
        if text is None:
            view.answer(status, reply, raw_text=("x" * wire.TEXT_UNITS).encode("utf-16-le"))
        else:
            view.answer(status, reply, text)
        os.write(rep, b"\1")


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:  # its standard streams are /dev/null: the report shows what went wrong
        if os.environ.get("TARVELO_STAND_IN_REPORT"):
            with open(os.environ["TARVELO_STAND_IN_REPORT"], "a") as f:
                traceback.print_exc(file=f)
        sys.exit(1)
