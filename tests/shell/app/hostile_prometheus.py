#!/usr/bin/env python3
"""zorvik --list and --title against a stand-in Prometheus on loopback whose path picks how it
misbehaves: each ends within four seconds with its line and status, and its memory stays
bounded whatever the server sends.

Usage: hostile_prometheus.py ZORVIK
"""
import os
import socket
import subprocess
import sys
import threading
import time

HEAD = b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
SAMPLE = b'{"metric":{"instance":"web1:9100"},"value":[1,"1"]},'


def valid_reply(size):
    samples = SAMPLE * (size // len(SAMPLE))
    return (b'{"status":"success","data":{"resultType":"vector","result":['
            + samples + b'{"metric":{"instance":"web2:9100"},"value":[1,"1"]}]}}')


BIG_VALID = valid_reply(20 * 1000 * 1000)
# Zorvik's own size is some 20–30 MB; a reply read whole adds tens of times its size (20 MB
# read whole peaked near 600 MB), one cut off at its limit some tens of MB at the most (an
# endless stream under --list: 54 MB with Qt 6.4, 62 MB with Qt 6.8).
PEAK_MB = 100


def answer(connection, case):
    if case == "announced":  # ten gigabytes announced, streamed as fast as read
        connection.sendall(HEAD + b"Content-Length: 10737418240\r\n\r\n")
        while True:
            connection.sendall(b" " * 65536)
    elif case == "stream":  # no length, no end
        connection.sendall(HEAD + b"Connection: close\r\n\r\n[")
        while True:
            connection.sendall(b" " * 65536)
    elif case == "valid20mb":  # a valid reply of 20 MB
        connection.sendall(HEAD + b"Content-Length: %d\r\n\r\n" % len(BIG_VALID) + BIG_VALID)
    elif case == "trickle":  # one byte a second
        for byte in HEAD + b"Content-Length: 64\r\n\r\n{" + b" " * 64:
            connection.sendall(bytes([byte]))
            time.sleep(1)
    elif case == "stall":  # headers, then nothing
        connection.sendall(HEAD + b"Content-Length: 1000\r\n\r\n")
        time.sleep(30)
    elif case == "cut":  # part of the body, then the connection closes
        connection.sendall(HEAD + b'Content-Length: 1000\r\n\r\n{"status":"success",')
    elif case == "refused":  # the server's own refusal, its reason long and full of controls
        body = (b'{"status":"error","errorType":"execution","error":"bad\\n\\u001b[2J'
                + b"x" * 5000 + b'"}')
        connection.sendall(b"HTTP/1.1 422 Unprocessable Entity\r\nContent-Type: application/json"
                           b"\r\nContent-Length: %d\r\n\r\n" % len(body) + body)


def serve(listener):
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=handle, args=(connection,), daemon=True).start()


def handle(connection):
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = connection.recv(65536)
            if not chunk:
                return
            request += chunk
        case = request.split(b" ")[1].split(b"/")[1].decode()
        # When the request came: the time limits count from there, not from the program's start.
        print(time.monotonic(), flush=True)
        answer(connection, case)
    except OSError:
        pass  # the client went away
    finally:
        connection.close()


def run(zorvik, arguments):
    """Exit status, stdout, stderr, seconds taken and peak resident megabytes."""
    started = time.monotonic()
    child = subprocess.Popen([zorvik] + arguments, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    output = {}

    def read(name, pipe):
        output[name] = pipe.read().decode(errors="replace")

    readers = [threading.Thread(target=read, args=(name, pipe))
               for name, pipe in (("out", child.stdout), ("err", child.stderr))]
    for reader in readers:
        reader.start()
    # The peak of the program's own memory (the parent's pages before exec count in the
    # kernel's figure for the child, so that one is no use here).
    peak = 0
    while True:
        try:
            with open("/proc/%d/status" % child.pid) as status:
                for line in status:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
        pid, status, _ = os.wait4(child.pid, os.WNOHANG)
        if pid == child.pid:
            break
        if time.monotonic() - started > 10:
            child.kill()
        time.sleep(0.005)
    ended = time.monotonic()
    child.returncode = os.waitstatus_to_exitcode(status)
    for reader in readers:
        reader.join()
    return child.returncode, output["out"], output["err"], ended, peak / 1024


def main():
    if sys.argv[1] == "--serve":
        # The server in a process of its own: its busy loops hold up nothing that measures.
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        print(listener.getsockname()[1], flush=True)
        serve(listener)
    zorvik = sys.argv[1]
    # A sanitizer's build carries its own tens of megabytes: it may be given a higher bound.
    peak_mb = float(sys.argv[2]) if len(sys.argv) > 2 else PEAK_MB
    server = subprocess.Popen([sys.executable, __file__, "--serve"], stdout=subprocess.PIPE,
                              text=True)
    port = int(server.stdout.readline())

    large = "zorvik: Prometheus прислал слишком большой ответ\n"
    silent = "zorvik: Prometheus недоступен: нет ответа\n"
    dashes = "web1  CPU —   GPU —   ОЗУ —   SSD —\n"
    cases = [
        ("announced", large), ("stream", large), ("trickle", silent), ("stall", silent),
        ("cut", silent), ("valid20mb", large),
        # Cleaned of controls and cut to 200 bytes: a line, whatever the server wrote.
        ("refused", "zorvik: Prometheus не смог выполнить запрос: bad??[2J" + "x" * 192 + "…\n"),
    ]
    failures = 0
    for case, line in cases:
        url = "http://127.0.0.1:%d/%s" % (port, case)
        for arguments, status, out, err in [
                (["--list"], 1, "", line),
                (["--title", "--instance", "web1:9100"], 0, dashes, "")]:
            got = run(zorvik, ["--prometheus", url] + arguments)
            seconds = got[3] - float(server.stdout.readline())
            megabytes = got[4]
            ok = got[:3] == (status, out, err) and seconds < 4 and megabytes < peak_mb
            print("%s %s %s: status %s, %r %r, %.1f s after the request, peak %.0f MB" % (
                "ok" if ok else "FAIL", case, arguments[0], got[0], got[1], got[2], seconds,
                megabytes))
            failures += not ok
    server.kill()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
