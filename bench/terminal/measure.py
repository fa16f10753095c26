#!/usr/bin/env python3
"""Bytes the setup tool sends a slow terminal for one move in a list.

    bench/terminal/measure.py [--build DIR] [--home DIR]

Runs `lumenix setup` (the bundled home unless --home) under a pseudo-
terminal of 80 x 25 cells with TERM=xterm-256color and LC_ALL=C.UTF-8,
answers for the terminal, and counts the bytes the tool writes after each
key until it has been quiet for a while. The keys, as the terminal sends
them (its terminfo's kcud1 and kcuu1, ESC O B and ESC O A in keypad mode):

  Enter                    the start screen
  Enter                    the first-run text, while /etc/Qorvel.ini is missing
  Down*4 Up*4              single moves in the main menu's form (measured)
  Down*8 Enter             to Mouse Type, opening its list at the bundled
                           PS/2, the list's fifth entry of six
  Up*3 Down*3              single moves in the Mouse Type list (measured)

The same 13 entries (each label with its value, as the main menu showed
them) go to `dialog --menu` under the same terminal, and Down*4 Up*4 there
are counted alike.

The minimum for each of the tool's moves follows from the screens before
and after it, which the same keys give on the headless terminal: for every
run of changed cells on a row, one cursor address (cup), the attribute
changes it needs from the attributes the previous run left (rev, bold, or
sgr0 and then those; the first run starts from none) and its characters
(UTF-8), in the bytes xterm-256color's terminfo gives them. Leaving the
cursor where the tool wants it afterwards is not counted.

Prints the bytes of every move and, for each list, the mean per move of
the tool, of dialog and of the minimum, with the ratios.
"""
import argparse
import curses
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
COLUMNS, LINES = 80, 25
TERM = "xterm-256color"
QUIET = 0.3  # seconds without output that end a key's answer


def terminal_env():
    env = dict(os.environ, TERM=TERM, LC_ALL="C.UTF-8", COLUMNS=str(COLUMNS), LINES=str(LINES))
    for name in ("LUMENIX_TERMINAL", "LUMENIX_KEYS", "LUMENIX_SCREEN"):
        env.pop(name, None)
    return env


class Pty:
    """A program on a pseudo-terminal of COLUMNS x LINES cells."""

    def __init__(self, argv, env):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", LINES, COLUMNS, 0, 0))
        self.process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, env=env,
                                        start_new_session=True)
        os.close(slave)

    def answer(self, keys=b""):
        """Sends keys and gives back every byte written until it is quiet."""
        if keys:
            os.write(self.master, keys)
        out = b""
        while True:
            ready, _, _ = select.select([self.master], [], [], QUIET)
            if not ready:
                return out
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return out
            if not data:
                return out
            out += data

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.answer()
        os.close(self.master)


def first_run():
    return not os.path.exists("/etc/Qorvel.ini")


# ----------------------------------------------------------------- screens

def frames(text):
    """Headless screen dumps: a list of (header, characters, attributes)."""
    out = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        if lines[i].startswith("frame "):
            header = lines[i]
            chars = lines[i + 1:i + 1 + LINES]
            attrs = lines[i + 1 + LINES:i + 1 + 2 * LINES]
            out.append((header, chars, attrs))
            i += 1 + 2 * LINES
        else:
            i += 1
    return out


def attr_of(c):
    return 0 if c == "." else int(c, 16)


class Terminfo:
    def __init__(self):
        curses.setupterm(TERM, sys.stdout.fileno() if sys.stdout.isatty() else os.open(os.devnull, os.O_WRONLY))
        self.cup = curses.tigetstr("cup")
        self.sgr0 = curses.tigetstr("sgr0")
        self.rev = curses.tigetstr("rev")
        self.bold = curses.tigetstr("bold")
        self.smacs = curses.tigetstr("smacs")
        self.rmacs = curses.tigetstr("rmacs")
        self.kcud1 = curses.tigetstr("kcud1")
        self.kcuu1 = curses.tigetstr("kcuu1")
        self.setaf = curses.tigetstr("setaf")
        self.setab = curses.tigetstr("setab")
        self.colour = True

    def address(self, row, column):
        return len(curses.tparm(self.cup, row, column))

    # The tool's colour pairs by attribute (1 inverse, 2 bold): foreground,
    # background (None: the terminal's own), bold.
    PAIRS = {0: (None, None, False), 1: (7, 4, False), 2: (None, None, True), 3: (3, 4, True)}

    def change(self, current, wanted):
        """Bytes that take the terminal from attributes current to wanted
        (1 inverse, 2 bold; line graphics are characters here); current
        None is the terminal's own state before the first run. In colour,
        the attributes are the tool's colour pairs."""
        if self.colour:
            return self.colour_change(current, wanted)
        current = 0 if current is None else current & 3
        wanted &= 3
        if current == wanted:
            return 0
        cost = 0
        if current & ~wanted:
            cost += len(self.sgr0)
            current = 0
        if wanted & 1 and not current & 1:
            cost += len(self.rev)
        if wanted & 2 and not current & 2:
            cost += len(self.bold)
        return cost


    def colour_change(self, current, wanted):
        wanted &= 3
        if current is not None and current & 3 == wanted:
            return 0
        f1, b1, bold1 = self.PAIRS[wanted]
        f0, b0, bold0 = self.PAIRS[0 if current is None else current & 3]
        cost = 0
        # Back to the terminal's own colours, or out of bold: sgr0 first.
        if (bold0 and not bold1) or (f1 is None and f0 is not None) or (b1 is None and b0 is not None):
            cost += len(self.sgr0)
            f0 = b0 = None
            bold0 = False
        if f0 != f1:
            cost += len(curses.tparm(self.setaf, f1))
        if b0 != b1:
            cost += len(curses.tparm(self.setab, b1))
        if bold1 and not bold0:
            cost += len(self.bold)
        return cost


def minimum(before, after, info):
    """The minimum bytes that turn screen before into screen after."""
    _, chars0, attrs0 = before
    _, chars1, attrs1 = after
    total = 0
    current = None
    for row in range(LINES):
        column = 0
        while column < COLUMNS:
            if chars0[row][column] == chars1[row][column] and attrs0[row][column] == attrs1[row][column]:
                column += 1
                continue
            total += info.address(row, column)
            while column < COLUMNS and (chars0[row][column] != chars1[row][column] or
                                        attrs0[row][column] != attrs1[row][column]):
                wanted = attr_of(attrs1[row][column])
                total += info.change(current, wanted)
                current = wanted
                total += len(chars1[row][column].encode("utf-8"))
                column += 1
    return total


# ----------------------------------------------------------------- the runs

def tool_run(lumenix, home, info, keys, colour):
    """The tool under the pseudo-terminal: bytes after each key of keys
    (names Enter, Down, Up), in colour or with --monochrome."""
    codes = {"Enter": b"\r", "Down": info.kcud1, "Up": info.kcuu1}
    argv = [lumenix, "setup"] + (["--home", home] if home else [])
    if not colour:
        argv.append("--monochrome")
    pty = Pty(argv, terminal_env())
    try:
        start = pty.answer()
        counts = [len(pty.answer(codes[k])) for k in keys]
    finally:
        pty.close()
    return len(start), counts


def headless_frames(lumenix, home, keys):
    with tempfile.NamedTemporaryFile(prefix="lumenix-screens.") as screens:
        env = dict(os.environ, LUMENIX_TERMINAL="headless:%dx%d" % (COLUMNS, LINES),
                   LUMENIX_KEYS=" ".join(keys), LUMENIX_SCREEN=screens.name)
        argv = [lumenix, "setup"] + (["--home", home] if home else [])
        done = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        if done.returncode != 3:
            sys.exit("measure: the headless run ended with status %d" % done.returncode)
        return frames(open(screens.name, encoding="utf-8").read())


def menu_entries(frame):
    """The 13 labels and values of the main menu on a screen."""
    _, chars, _ = frame
    entries = []
    for row in chars[10:23]:
        inner = row[2:-2]
        label, _, value = inner.partition(":")
        entries.append((label.strip(), value.strip()))
    return entries


def dialog_run(entries, info, keys):
    codes = {"Down": info.kcud1, "Up": info.kcuu1}
    argv = ["dialog", "--menu", "Lumenix Setup", str(LINES), str(COLUMNS), str(len(entries))]
    for label, value in entries:
        argv += [label, value]
    pty = Pty(argv, terminal_env())
    try:
        pty.answer()
        return [len(pty.answer(codes[k])) for k in keys]
    finally:
        pty.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--home", help="server home (default: the bundled one)")
    args = parser.parse_args()
    lumenix = os.path.join(os.path.abspath(args.build), "lumenix")
    info = Terminfo()

    lead = ["Enter", "Enter"] if first_run() else ["Enter"]
    menu_moves = ["Down"] * 4 + ["Up"] * 4
    to_mouse = ["Down"] * 8 + ["Enter"]
    list_moves = ["Up"] * 3 + ["Down"] * 3
    keys = lead + menu_moves + to_mouse + list_moves

    shots = headless_frames(lumenix, args.home, keys)
    if len(shots) != len(keys) + 1:
        sys.exit("measure: %d screens for %d keys" % (len(shots), len(keys)))
    mean = lambda xs: sum(xs) / len(xs)
    print("terminal: %s, %d x %d, keys \"%s\"" % (TERM, COLUMNS, LINES, " ".join(keys)))
    print("%-28s %8s %8s %8s %12s %12s" % ("bytes per move", "tool", "minimum", "dialog",
                                         "tool/minimum", "tool/dialog"))
    dialog = None
    for colour in (True, False):
        info.colour = colour
        _, counts = tool_run(lumenix, args.home, info, keys, colour)

        # shots[i] is the screen before key i, shots[i + 1] the one after it.
        def moves(first, count):
            return [(counts[i], minimum(shots[i], shots[i + 1], info)) for i in range(first, first + count)]

        menu = moves(len(lead), len(menu_moves))
        mouse = moves(len(lead) + len(menu_moves) + len(to_mouse), len(list_moves))
        # A key that moves nothing (the cursor at a list's end) would count
        # as a move of no bytes and pull the mean down.
        if any(m[1] == 0 for m in menu + mouse):
            sys.exit("measure: a measured key changed nothing on the screen; the key script no "
                     "longer fits the menu or the list")
        if dialog is None:
            dialog = dialog_run(menu_entries(shots[len(lead)]), info, menu_moves)
        mode = "colour" if colour else "monochrome"
        t_menu, m_menu, d_menu = mean([m[0] for m in menu]), mean([m[1] for m in menu]), mean(dialog)
        t_mouse, m_mouse = mean([m[0] for m in mouse]), mean([m[1] for m in mouse])
        print("%-28s %8.1f %8.1f %8.1f %12.2f %12.2f" % ("main menu, " + mode, t_menu, m_menu, d_menu,
                                                       t_menu / m_menu, t_menu / d_menu))
        print("%-28s %8.1f %8.1f %8s %12.2f %12s" % ("Mouse Type list, " + mode, t_mouse, m_mouse, "-",
                                                   t_mouse / m_mouse, "-"))
        print("  %s: main menu moves tool %s minimum %s; Mouse Type moves tool %s minimum %s" % (
            mode, [m[0] for m in menu], [m[1] for m in menu], [m[0] for m in mouse],
            [m[1] for m in mouse]))
    print("  dialog: main menu moves %s" % dialog)
    return 0


if __name__ == "__main__":
    sys.exit(main())
