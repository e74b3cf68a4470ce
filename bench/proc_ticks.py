#!/usr/bin/env python3
"""CPU clock ticks (user + system) of process trees, from one pass over /proc.
Usage: proc_ticks.py NAME=PID[,PID...] ...  prints "NAME TICKS" for each: the named
processes and all their descendants (a process counted once, under the first name that claims
it; a name's PID prefixed with ^ counts its descendants only, not itself, and one prefixed with
@ every other process of the session it leads: what a bus started when its services reparent)."""
import os
import sys

procs = {}
for entry in os.listdir("/proc"):
    if not entry.isdigit():
        continue
    try:
        with open(f"/proc/{entry}/stat") as f:
            rest = f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        continue
    # After the command: state ppid pgrp session tty tpgid flags minflt cminflt majflt
    # cmajflt utime stime
    procs[int(entry)] = (int(rest[1]), int(rest[11]) + int(rest[12]), int(rest[3]))

children = {}
for pid, (ppid, _, _) in procs.items():
    children.setdefault(ppid, []).append(pid)

claimed = set()
for arg in sys.argv[1:]:
    name, _, roots = arg.partition("=")
    total = 0
    for root in filter(None, roots.split(",")):
        if root.startswith("@"):
            leader = int(root[1:])
            for pid, (_, ticks, sid) in procs.items():
                if sid == leader and pid != leader and pid not in claimed:
                    claimed.add(pid)
                    total += ticks
            continue
        own = not root.startswith("^")
        stack = [int(root.lstrip("^"))]
        first = True
        while stack:
            pid = stack.pop()
            stack.extend(children.get(pid, []))
            if (first and not own) or pid in claimed or pid not in procs:
                first = False
                continue
            first = False
            claimed.add(pid)
            total += procs[pid][1]
    print(name, total)
