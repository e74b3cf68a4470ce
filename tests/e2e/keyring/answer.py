#!/usr/bin/python3
"""Runs a command on a terminal of its own (a pty) and answers its one question.

Usage: answer.py QUESTION_END ANSWER COMMAND [ARG...]
       answer.py --no-question COMMAND [ARG...]
Waits up to 20 s for QUESTION_END in what the command writes, then types ANSWER and Enter;
prints everything the command wrote and exits with its status (1 when the question never
came). With --no-question it answers nothing, and fails when the command has not ended within
20 s (it waits for an answer)."""
import os
import pty
import select
import sys
import time

if sys.argv[1] == "--no-question":
    question, answer, command = None, b"", sys.argv[2:]
else:
    question, answer, command = sys.argv[1].encode(), sys.argv[2].encode(), sys.argv[3:]
pid, fd = pty.fork()
if pid == 0:
    os.execvp(command[0], command)

output = b""
answered = False
deadline = time.monotonic() + 20
while True:
    ready, _, _ = select.select([fd], [], [], 0.2)
    if ready:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the command ended and closed the terminal
            chunk = b""
        if not chunk:
            break
        output += chunk
    if question is not None and not answered and question in output:
        os.write(fd, answer + b"\n")
        answered = True
    if time.monotonic() > deadline:
        os.kill(pid, 9)
        break
_, status = os.waitpid(pid, 0)
sys.stdout.write(output.decode(errors="replace"))
if question is not None and not answered:
    print("answer.py: the question never came", file=sys.stderr)
    sys.exit(1)
if question is None and time.monotonic() > deadline:
    print("answer.py: the command waited for an answer", file=sys.stderr)
    sys.exit(1)
sys.exit(os.waitstatus_to_exitcode(status))
