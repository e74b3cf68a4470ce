#!/usr/bin/env python3
# Sleeping processes for the benchmarks: forks COUNT children that sleep (each blocked on a
# pipe), prints "ready" and waits for SIGTERM or SIGINT; then closes the pipe, so that every
# child ends, and reaps them all. Forks are cheap where starting `sleep` COUNT times is not.
#   bench/sleepers.py COUNT
import os
import signal
import sys

count = int(sys.argv[1])
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
read_end, write_end = os.pipe()
children = []
for _ in range(max(0, count)):
    try:
        child = os.fork()
    except OSError as error:
        print(f"only {len(children)} of {count} sleeping processes: {error}", file=sys.stderr)
        break
    if child == 0:
        os.close(write_end)
        os.read(read_end, 1)  # returns when the parent closes its end
        os._exit(0)
    children.append(child)
os.close(read_end)
print("ready", flush=True)
signal.sigwait({signal.SIGTERM, signal.SIGINT})
os.close(write_end)
for child in children:
    os.waitpid(child, 0)
