#!/usr/bin/env python3
"""A busy machine whose figures change every second: one thread burns a random share of each
second (10-90 %), a few short processes start and end every second, and the memory held
changes every two seconds (50-400 MB). Runs until killed."""
import os
import random
import subprocess
import time

random.seed(int(os.environ.get("BUSY_SEED", "22")))
held = b""
tick = 0
while True:
    start = time.monotonic()
    duty = random.uniform(0.1, 0.9)
    while time.monotonic() - start < duty:
        pass
    for _ in range(8):
        subprocess.run(["/bin/true"], check=False)
    if tick % 2 == 0:
        held = b""
        held = bytes(random.randint(50, 400) << 20)  # zero-filled: the pages are touched
    tick += 1
    time.sleep(max(0.0, 1.0 - (time.monotonic() - start)))
