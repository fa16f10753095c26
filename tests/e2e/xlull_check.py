#!/usr/bin/python3
"""Checks the XLull extension of the X server on $DISPLAY.

Asks through python-xlib, a real client library, and through raw sockets
speaking either byte order, which see every byte of a reply or an error as
the server sent it (python-xlib matches replies to requests by their
sequence number itself, so a wrong one never reaches a check made through
it). Compares the idle time with the one the server's MIT-SCREEN-SAVER
extension tells, asked between two XLull requests, and sends a request of
the wrong length. Prints one "ok - ..." or "not ok - ..." line per check;
exits 1 if any failed.

No check has a margin for how long anything takes: each idle time must lie
in an interval measured around it, so a loaded machine widens the interval
and never fails a check, while a module that is off by a few milliseconds
does.
"""
import os
import socket
import struct
import subprocess
import sys
import time

from Xlib import display as xdisplay
from Xlib.protocol import rq

REPLY = 32
BAD_LENGTH = 16
NO_OPERATION = 127
SCREEN_SAVER_QUERY_INFO = 1
# The server's millisecond clock and this process's monotonic clock count
# whole milliseconds of the same time, each truncated: two readings compared
# across them may differ by this much without anything being wrong.
CLOCK_GRAIN_MS = 2

failed = 0


def check(name, ok, detail=""):
    global failed
    if ok:
        print(f"ok - {name}")
    else:
        failed += 1
        print(f"not ok - {name}" + (f": {detail}" if detail else ""))
    sys.stdout.flush()
    return ok


def now_ms():
    return time.monotonic() * 1000.0


class XLullQuery(rq.ReplyRequest):
    _request = rq.Struct(rq.Card8("opcode"), rq.Opcode(0), rq.RequestLength())
    _reply = rq.Struct(
        rq.ReplyCode(),
        rq.Pad(1),
        rq.Card16("sequence_number"),
        rq.ReplyLength(),
        rq.Card32("idle"),
        rq.Pad(20),
    )

    def _parse_response(self, data):
        self.raw = bytes(data)
        super()._parse_response(data)


class RawClient:
    """An X client on the display's Unix socket in byte order '<' or '>'."""

    def __init__(self, number, order):
        self.order = order
        self.sequence = 0
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(f"/tmp/.X11-unix/X{number}")
        byte = b"l" if order == "<" else b"B"
        self.sock.sendall(byte + b"\0" + struct.pack(order + "HHHHxx", 11, 0, 0, 0))
        head = self.recv(8)
        setup = self.recv(struct.unpack(order + "H", head[6:8])[0] * 4)
        if head[0] != 1:
            raise RuntimeError(f"connection refused in byte order {order}")
        # The first screen's root window, behind the vendor string and the
        # pixmap formats.
        vendor = self.field("H", setup[16:18])
        formats = setup[21]
        at = 32 + (vendor + 3) // 4 * 4 + 8 * formats
        self.root = self.field("I", setup[at:at + 4])

    def recv(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("the X server closed the connection")
            data += chunk
        return data

    def send(self, data, requests=1):
        self.sock.sendall(data)
        self.sequence += requests

    def packet(self):
        """The next reply or error (events are passed over), whole."""
        while True:
            p = self.recv(REPLY)
            if p[0] == 1:
                return p + self.recv(struct.unpack(self.order + "I", p[4:8])[0] * 4)
            if p[0] == 0:
                return p

    def request(self, major, minor, body=b""):
        return struct.pack(self.order + "BBH", major, minor, 1 + len(body) // 4) + body

    def query_extension(self, name):
        n = name.encode()
        pad = (4 - len(n) % 4) % 4
        self.send(struct.pack(self.order + "BxHHxx", 98, 2 + (len(n) + pad) // 4, len(n)) + n + b"\0" * pad)
        p = self.packet()
        return p[9] if p[0] == 1 and p[8] else 0

    def no_operations(self, count):
        """count NoOperation requests, which get no answer, in one write."""
        self.send(self.request(NO_OPERATION, 0) * count, requests=count)

    def xlull(self, major, units=1, minor=0):
        self.send(struct.pack(self.order + "BBH", major, minor, units) + b"\0" * (4 * (units - 1)))

    def idle(self, major):
        """XLull's idle time, one round trip."""
        self.xlull(major)
        return self.field("I", self.packet()[8:12])

    def field(self, fmt, data):
        return struct.unpack(self.order + fmt, data)[0]


def main():
    number = int(os.environ["DISPLAY"].lstrip(":").split(".")[0])
    native, other = ("<", ">") if sys.byteorder == "little" else (">", "<")
    clients = {o: RawClient(number, o) for o in (native, other)}
    names = {native: "server", other: "other"}
    major = clients[native].query_extension("XLull")
    if not check("a raw client finds XLull", major >= 128, f"opcode {major}"):
        return 1
    clients[other].query_extension("XLull")

    # The reply, every byte, from clients of both byte orders. Each client
    # first sends NoOperation requests up to number 0x10203, so the sequence
    # number in the reply has passed the 16-bit wrap and has two different
    # bytes: a wrong one, cut or swapped, shows.
    for o, c in clients.items():
        c.no_operations(0x10203 - 1 - c.sequence)
        c.xlull(major, minor=7)
        p = c.packet()
        check(
            f"a raw client of the {names[o]} byte order gets its reply in its own byte order",
            len(p) == REPLY and p[0] == 1 and p[1] == 0 and p[4:8] == bytes(4) and p[12:] == bytes(20),
            p.hex(),
        )
        check(
            f"the reply carries the low 16 bits of the request's sequence number 0x10203 "
            f"({names[o]} byte order)",
            c.sequence == 0x10203 and c.field("H", p[2:4]) == 0x0203,
            f"sequence field 0x{c.field('H', p[2:4]):04x}",
        )

    # Both byte orders read the same clock: the other order's idle time lies
    # between two of the server order's, asked before and after it.
    first = clients[native].idle(major)
    middle = clients[other].idle(major)
    last = clients[native].idle(major)
    check(
        "both byte orders read the same idle time",
        first <= middle <= last,
        f"server order {first} ms, other order {middle} ms, server order {last} ms",
    )

    # A request of length 2 gets BadLength and no reply; the connection goes
    # on. The error is the server's: its unused bytes are whatever it sends.
    for o, c in clients.items():
        c.xlull(major, units=2, minor=3)
        bad_seq = c.sequence
        c.xlull(major)
        error, after = c.packet(), c.packet()
        check(
            f"length 2 gets BadLength ({names[o]} byte order)",
            error[0] == 0 and error[1] == BAD_LENGTH and c.field("H", error[2:4]) == bad_seq % 65536
            and c.field("H", error[8:10]) == 3 and error[10] == major,
            error.hex(),
        )
        check(
            f"the connection answers the next request ({names[o]} byte order)",
            after[0] == 1 and c.field("H", after[2:4]) == (bad_seq + 1) % 65536,
            after.hex(),
        )

    # The reply through a real client library.
    try:
        d = xdisplay.Display()
        ext = d.query_extension("XLull")
        check("python-xlib finds XLull on the same opcode", ext is not None and ext.present
              and ext.major_opcode == major)
        r = XLullQuery(display=d.display, opcode=major)
        check(
            "python-xlib gets the 32-byte reply",
            len(r.raw) == REPLY and r.raw[0] == 1 and r.raw[1] == 0 and r.raw[4:8] == bytes(4)
            and r.raw[12:] == bytes(20),
            r.raw.hex(),
        )
        d.close()
    except Exception as e:  # a reply python-xlib cannot take is a failure, not the end
        check("python-xlib gets the 32-byte reply", False, repr(e))

    # Input resets the idle time; then it grows with the server's clock.
    # The last input event happens while the second xdotool runs (--sync:
    # it returns once the server has moved the pointer), so every idle time
    # read later lies between the time since xdotool returned and the time
    # since it started.
    c = clients[native]
    subprocess.run(["xdotool", "mousemove", "200", "150"], check=True, timeout=20)
    input_started = now_ms()
    subprocess.run(["xdotool", "mousemove", "--sync", "100", "100"], check=True, timeout=20)
    input_done = now_ms()

    def idle_in_window(what):
        asked = now_ms()
        idle = c.idle(major)
        answered = now_ms()
        low = asked - input_done - CLOCK_GRAIN_MS
        high = answered - input_started + CLOCK_GRAIN_MS
        check(f"{what} XLull reads the time since the input ({low:.0f} to {high:.0f} ms)",
              low <= idle <= high, f"{idle} ms")

    idle_in_window("right after xdotool input")
    time.sleep(1.5)
    idle_in_window("1.5 s later")

    # MIT-SCREEN-SAVER's idle time comes from the same clock and the same
    # last event: asked between two XLull requests in one write, which the
    # server runs back to back, it lies between their two answers.
    saver = c.query_extension("MIT-SCREEN-SAVER")
    if check("the server has MIT-SCREEN-SAVER", saver > 0):
        c.send(c.request(major, 0)
               + c.request(saver, SCREEN_SAVER_QUERY_INFO, struct.pack(c.order + "I", c.root))
               + c.request(major, 0), requests=3)
        before, info, after = c.packet(), c.packet(), c.packet()
        ours_before = c.field("I", before[8:12])
        theirs = c.field("I", info[16:20]) if info[0] == 1 else -1
        ours_after = c.field("I", after[8:12])
        check(
            "MIT-SCREEN-SAVER's idle time lies between XLull's before and after it",
            ours_before <= theirs <= ours_after,
            f"XLull {ours_before} ms, MIT-SCREEN-SAVER {theirs} ms, XLull {ours_after} ms",
        )
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
