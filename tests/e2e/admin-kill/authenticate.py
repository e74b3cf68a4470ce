"""One administrator kill, answered by a real authentication agent.

Usage (as root): authenticate.py USER PASSWORD -- COMMAND...

Starts COMMAND as USER (it prints a line, then waits for one on stdin before it asks for
administrator rights), registers polkit's text agent `pkttyagent` for it, also as USER, on a
terminal of its own, lets COMMAND go on, and types PASSWORD when the agent asks for one (an
empty PASSWORD: Control+C, which ends the agent). Prints what the agent showed, then
COMMAND's output and its exit status, each line marked "agent:", "command:" or "status:"
(the agent's colours left out).
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import termios
import time


def as_user(user, argv):
    return ["/usr/bin/setpriv", f"--reuid={user}", f"--regid={user}", "--init-groups", "--"] + argv


def read_until(fd, transcript, done, seconds):
    """Appends what the terminal shows to transcript until done(text) or the time is up."""
    end = time.monotonic() + seconds
    while not done(transcript[0]) and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # the agent closed its terminal
                return
            if not chunk:
                return
            transcript[0] += chunk.decode("utf-8", "replace")


def main():
    user, password, dashes, *command = sys.argv[1:]
    assert dashes == "--" and command, __doc__
    env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": "/"}
    target = subprocess.Popen(as_user(user, command), stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                              cwd="/", text=True)
    first = target.stdout.readline()  # its first line: it has started

    registered, notify = os.pipe()
    os.set_inheritable(notify, True)
    agent, terminal = pty.fork()
    if agent == 0:
        os.chdir("/")
        os.execve("/usr/bin/setpriv", as_user(user, [
            "/usr/bin/pkttyagent", "--process", str(target.pid), "--notify-fd", str(notify)]),
            env)
    os.close(notify)
    # The agent closes the notify fd once polkitd has it registered.
    ready, _, _ = select.select([registered], [], [], 20)
    if not ready or os.read(registered, 1):
        print("agent: not registered within 20 s")
    transcript = [""]
    read_until(terminal, transcript, lambda t: False, 0.5)

    target.stdin.write("\n")
    target.stdin.flush()
    prompted = lambda t: "Password:" in t or "Пароль:" in t
    read_until(terminal, transcript, prompted, 60)
    # The agent turns echo off after its prompt, discarding what was typed before: wait
    # for that.
    end = time.monotonic() + 20
    while termios.tcgetattr(terminal)[3] & termios.ECHO and time.monotonic() < end:
        time.sleep(0.05)
    if prompted(transcript[0]):
        os.write(terminal, password.encode() + b"\n" if password else b"\x03")
    finished = lambda t: "==== AUTHENTICATION" in t.split("Password:")[-1]
    read_until(terminal, transcript, finished, 60)
    target.stdin.close()
    rest = target.stdout.read()
    target.wait(120)
    read_until(terminal, transcript, lambda t: False, 0.3)
    os.kill(agent, signal.SIGTERM)
    os.waitpid(agent, 0)

    shown = re.sub(r"\x1b\[[0-9;]*m", "", transcript[0].replace("\r", ""))  # no colours
    for line in shown.splitlines():
        print("agent:", line)
    for line in (first + rest).splitlines():
        print("command:", line)
    print("status:", target.returncode)


main()
