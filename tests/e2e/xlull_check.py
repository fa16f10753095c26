#!/usr/bin/python3
"""Checks the XLull extension of the X server on $DISPLAY.

Asks through python-xlib, a real client library, and through raw sockets
speaking either byte order; compares the idle time with the one the server's
MIT-SCREEN-SAVER extension tells; sends a request of the wrong length.
Prints one "ok - ..." or "not ok - ..." line per check; exits 1 if any
failed.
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
# How far apart two idle times read in the same moment may lie.
SAME_MOMENT_MS = 50
# "Right after an input event": what a client sees once xdotool is done.
NEAR_ZERO_MS = 300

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
        extra = struct.unpack(order + "H", head[6:8])[0] * 4
        self.recv(extra)
        if head[0] != 1:
            raise RuntimeError(f"connection refused in byte order {order}")

    def recv(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("the X server closed the connection")
            data += chunk
        return data

    def send(self, data):
        self.sock.sendall(data)
        self.sequence += 1

    def packet(self):
        """The next reply or error (events are passed over), whole."""
        while True:
            p = self.recv(REPLY)
            if p[0] == 1:
                return p + self.recv(struct.unpack(self.order + "I", p[4:8])[0] * 4)
            if p[0] == 0:
                return p

    def query_extension(self, name):
        n = name.encode()
        pad = (4 - len(n) % 4) % 4
        self.send(struct.pack(self.order + "BxHHxx", 98, 2 + (len(n) + pad) // 4, len(n)) + n + b"\0" * pad)
        p = self.packet()
        return p[9] if p[0] == 1 and p[8] else 0

    def xlull(self, major, units=1, minor=0):
        self.send(struct.pack(self.order + "BBH", major, minor, units) + b"\0" * (4 * (units - 1)))

    def field(self, fmt, data):
        return struct.unpack(self.order + fmt, data)[0]


def main():
    number = int(os.environ["DISPLAY"].lstrip(":").split(".")[0])
    d = xdisplay.Display()
    root = d.screen().root
    ext = d.query_extension("XLull")
    if not check("python-xlib finds XLull", ext is not None and ext.present):
        return 1
    major = ext.major_opcode

    def xlull():
        return XLullQuery(display=d.display, opcode=major)

    def both_idle_times():
        """XLull's and MIT-SCREEN-SAVER's idle time, asked back to back."""
        ours = xlull().idle
        theirs = root.screensaver_query_info().idle
        return ours, theirs

    # The reply through a real client library: 32 bytes, type 1, length 0,
    # the request's sequence number.
    r = xlull()
    check(
        "python-xlib gets the 32-byte reply",
        len(r.raw) == REPLY and r.raw[0] == 1 and r.raw[1] == 0 and r.raw[4:8] == b"\0\0\0\0"
        and r.raw[12:] == bytes(20) and r.sequence_number == r._serial % 65536,
        r.raw.hex(),
    )

    # The same request from clients of both byte orders, at the same moment.
    native, other = ("<", ">") if sys.byteorder == "little" else (">", "<")
    clients = {o: RawClient(number, o) for o in (native, other)}
    for c in clients.values():
        c.query_extension("XLull")
    for c in clients.values():
        c.xlull(major, minor=7)
    replies = {o: c.packet() for o, c in clients.items()}
    for o, p in replies.items():
        c = clients[o]
        name = "server" if o == native else "other"
        check(
            f"a raw client of the {name} byte order gets its reply in its own byte order",
            len(p) == REPLY and p[0] == 1 and p[1] == 0 and p[2:4] == struct.pack(o + "H", c.sequence)
            and p[4:8] == bytes(4) and p[12:] == bytes(20),
            p.hex(),
        )
    idle_native = clients[native].field("I", replies[native][8:12])
    idle_other = clients[other].field("I", replies[other][8:12])
    check(
        "both byte orders read the same idle time",
        abs(idle_native - idle_other) <= SAME_MOMENT_MS,
        f"{idle_native} ms and {idle_other} ms",
    )

    # A request of length 2 gets BadLength and no reply; the connection goes on.
    for o, c in clients.items():
        name = "server" if o == native else "other"
        c.xlull(major, units=2, minor=3)
        bad_seq = c.sequence
        c.xlull(major)
        error, after = c.packet(), c.packet()
        check(
            f"length 2 gets BadLength ({name} byte order)",
            error[0] == 0 and error[1] == BAD_LENGTH and c.field("H", error[2:4]) == bad_seq
            and c.field("H", error[8:10]) == 3 and error[10] == major,
            error.hex(),
        )
        check(
            f"the connection answers the next request ({name} byte order)",
            after[0] == 1 and c.field("H", after[2:4]) == bad_seq + 1,
            after.hex(),
        )

    # Input resets the idle time; then it grows with the server's clock and
    # agrees with MIT-SCREEN-SAVER's.
    subprocess.run(["xdotool", "mousemove", "200", "150"], check=True, timeout=20)
    # --sync: back only once the server has moved the pointer.
    subprocess.run(["xdotool", "mousemove", "--sync", "100", "100"], check=True, timeout=20)
    after_input = xlull().idle
    check("right after xdotool input XLull reads near 0", after_input <= NEAR_ZERO_MS, f"{after_input} ms")
    time.sleep(1.5)
    ours, theirs = both_idle_times()
    check("1.5 s later XLull reads at least 1.5 s", 1500 <= ours < 1500 + 2000, f"{ours} ms")
    check(
        "and agrees with MIT-SCREEN-SAVER within 50 ms",
        abs(ours - theirs) <= SAME_MOMENT_MS,
        f"XLull {ours} ms, MIT-SCREEN-SAVER {theirs} ms",
    )
    d.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
