#!/usr/bin/env python3
"""Soak of `tidex-cli watch` on a temporary HOME: mixed arrivals for a while,
then figures. Not a test: it prints what it measured.

    scripts/soak-watch.py path/to/tidex-cli [--files 5595] [--seconds 600] [--settle-ms 2000]

Arrivals, spread evenly over the run: files written and closed, downloads
written as NAME.part and renamed to their final name, files moved in from
outside the Desktop, symbolic links, and files made unnamed (O_TMPFILE) and
linked in. Each file's completion time is noted; a poll of the target
folders notes when it arrived there. Printed: files lost (not in a target
folder at the end) and moved twice (the watch's {"ok": N} lines summed
against the files), the latency from completion to move (median, p95,
max), and the watch's resident memory in its first and last minute.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

KINDS = ["written", "download", "moved-in", "link", "unnamed"]
EXTENSIONS = ["txt", "pdf", "png", "csv", "md"]


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def arrive(kind, desktop, outside, name):
    path = os.path.join(desktop, name)
    if kind == "written":
        with open(path, "w") as out:
            out.write("soak " * 20)
    elif kind == "download":
        with open(path + ".part", "w") as out:
            out.write("part " * 20)
        os.rename(path + ".part", path)
    elif kind == "moved-in":
        source = os.path.join(outside, name)
        with open(source, "w") as out:
            out.write("moved " * 20)
        os.rename(source, path)
    elif kind == "link":
        os.symlink("/etc/hostname", path)
    else:
        fd = os.open(desktop, os.O_TMPFILE | os.O_WRONLY, 0o644)
        os.write(fd, b"unnamed " * 20)
        root = os.open("/", os.O_RDONLY)
        os.link(f"/proc/self/fd/{fd}", path, src_dir_fd=root, dst_dir_fd=root, follow_symlinks=True)
        os.close(root)
        os.close(fd)
    return time.monotonic()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("--files", type=int, default=5595)
    parser.add_argument("--seconds", type=float, default=600)
    parser.add_argument("--settle-ms", type=int, default=2000)
    args = parser.parse_args()

    home = tempfile.mkdtemp(prefix="tidex-soak-")
    desktop = os.path.join(home, "Desktop")
    outside = os.path.join(home, "outside")
    os.makedirs(desktop)
    os.makedirs(outside)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), LANG="C.UTF-8")
    watch = subprocess.Popen(
        [args.cli, "watch", json.dumps({"prefix": "◇", "excluded": [], "settleMs": args.settle_ms})],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    batches = []
    errors = []
    threading.Thread(target=lambda: batches.extend(watch.stdout), daemon=True).start()
    threading.Thread(target=lambda: errors.extend(watch.stderr), daemon=True).start()
    # The watch is open once its inotify descriptor is.
    def watching():
        for fd in os.listdir(f"/proc/{watch.pid}/fd"):
            try:
                if "inotify" in os.readlink(f"/proc/{watch.pid}/fd/{fd}"):
                    return True
            except FileNotFoundError:
                pass  # closed meanwhile
        return False

    for _ in range(200):
        if watching():
            break
        time.sleep(0.05)

    completed = {}
    moved_at = {}
    rss = []  # (seconds since start, KiB)
    start = time.monotonic()
    done = threading.Event()

    def poll():
        while not done.is_set():
            now = time.monotonic()
            for entry in os.scandir(desktop):
                if entry.is_dir(follow_symlinks=False) and entry.name.startswith("◇"):
                    for moved in os.scandir(entry.path):
                        moved_at.setdefault(moved.name, now)
            if not rss or now - start - rss[-1][0] >= 5:
                rss.append((now - start, rss_kib(watch.pid)))
            time.sleep(0.05)

    poller = threading.Thread(target=poll, daemon=True)
    poller.start()
    interval = args.seconds / args.files
    for i in range(args.files):
        wake = start + i * interval
        if wake > time.monotonic():
            time.sleep(wake - time.monotonic())
        kind = KINDS[i % len(KINDS)]
        name = f"soak-{i:06d}-{kind}.{EXTENSIONS[i % len(EXTENSIONS)]}"
        completed[name] = arrive(kind, desktop, outside, name)
    # Everything settles, then the last poll.
    deadline = time.monotonic() + 4 * args.settle_ms / 1000 + 10
    while len(moved_at) < len(completed) and time.monotonic() < deadline:
        time.sleep(0.2)
    done.set()
    poller.join()
    watch.send_signal(signal.SIGTERM)
    watch.wait(timeout=30)

    lost = sorted(set(completed) - set(moved_at))
    batch_total = sum(json.loads(line)["ok"] for line in batches if line.strip())
    latencies = sorted(moved_at[name] - completed[name] for name in completed if name in moved_at)

    def at(q):
        return latencies[min(len(latencies) - 1, int(q * len(latencies)))] if latencies else float("nan")

    first = [kib for t, kib in rss if t <= 60]
    last = [kib for t, kib in rss if t >= rss[-1][0] - 60]
    print(f"arrivals: {len(completed)} over {args.seconds:.0f} s, settle {args.settle_ms} ms")
    print(f"lost: {len(lost)}" + (f" (first: {lost[0]})" if lost else ""))
    print(f"moved (watch's batches): {batch_total}; moved twice: {max(0, batch_total - len(completed))}")
    print(f"batches: {len([line for line in batches if line.strip()])}; error lines: {len(errors)}")
    print(f"latency completion to move: median {at(0.5):.2f} s, p95 {at(0.95):.2f} s, max {at(1.0):.2f} s"
          f" (p95 - settle: {at(0.95) - args.settle_ms / 1000:+.2f} s)")
    if first and last:
        print(f"RSS first minute: {max(first)} KiB max; last minute: {max(last)} KiB max;"
              f" growth {max(last) - max(first)} KiB")
    shutil.rmtree(home, ignore_errors=True)
    return 0 if not lost else 1


if __name__ == "__main__":
    sys.exit(main())
