#!/usr/bin/env python3
"""Runs a command as the terminal's foreground job, as a shell with job
control would: in a process group of its own, so that SIGTSTP stops it
(a shell without job control leaves its children in an orphaned group,
where the stop signals are discarded). Waits until it has ended, through
any stops, and exits with its status.

    foreground.py COMMAND [ARGS...]
"""
import os
import signal
import sys

pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    try:
        os.execvp(sys.argv[1], sys.argv[1:])
    finally:
        os._exit(127)
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFEXITED(status) or os.WIFSIGNALED(status):
        break
os.tcsetpgrp(0, os.getpgrp())
sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status))
