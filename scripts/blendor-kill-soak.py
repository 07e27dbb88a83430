#!/usr/bin/env python3
"""Kills Blendor.exe under Wine at random moments of long runs and checks what the next runs
make of it (run by scripts/blendor-kill-soak.sh, which starts the Wine session).

Each round sets up one of four scenes in a scratch folder: a standard merge into a large
destination, the same into a hard-linked destination (rewritten in place), a window-class
table merge and a program-settings merge with large settings files. It times one whole run,
starts the run again on fresh files and kills it (SIGKILL, as a PC switched off): in every
other round after a random share of that time, in the others a random few milliseconds
after a file of the writer appeared beside a destination; then it runs Blendor twice more to the end. Afterwards every entry
the user had before the first run must be in each destination, or the last run must have
changed no file and named, on its console, a file that holds them all. The files are read
here with a reader of this script's own.

Usage: blendor-kill-soak.py EXE WORKDIR [--rounds N] [--seed S] [--entries N]
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import time

WINE = os.environ.get("WINE", "wine")


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def entries(data):
    """Section and key of every entry, letter case folded; a mark and blanks are no text."""
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    data = data.split(b"\0")[0]
    section = None
    found = set()
    for line in data.replace(b"\r", b"\n").split(b"\n"):
        stripped = line.strip(b" \t")
        if not stripped:
            continue
        if stripped.startswith(b"[") and b"]" in stripped:
            section = stripped[1:stripped.index(b"]")].strip().lower()
            continue
        if section is None or stripped.startswith(b";"):
            continue
        key = line.split(b"=", 1)[0].strip(b" \t").lower()
        found.add((section, key))
    return found


def classes(data):
    """The texts of the class lines above the reserved IDs, letter case folded."""
    found = set()
    in_ids = False
    for line in data.replace(b"\r", b"\n").split(b"\n"):
        stripped = line.strip()
        if stripped.startswith(b"["):
            in_ids = stripped.lower().startswith(b"[classid]")
            continue
        if not in_ids or b"=" not in stripped:
            continue
        key, value = stripped.split(b"=", 1)
        if key.strip().isdigit() and int(key) > 50:
            found.add(b",".join(t for t in value.lower().split(b",") if t))
    return found


def ini(rng, sections, keys, tag):
    out = []
    for s in range(sections):
        out.append(b"[%s%d]\r\n" % (tag, s))
        for k in range(keys):
            out.append(b"key%d=%s %d\r\n" % (k, tag, rng.randrange(1 << 30)))
    return b"".join(out)


class Scene:
    def __init__(self, kind, rng, size):
        self.kind = kind
        self.files = {}
        self.hardlinks = []
        self.users = []  # destinations whose entries must survive
        if kind in ("standard", "hardlinked"):
            self.files["s.ini"] = ini(rng, size // 200, 100, b"neu")
            self.files["d.ini"] = ini(rng, size // 100, 100, b"alt")
            self.files["ctl.txt"] = b"[MERGE]\r\nSrc:s.ini;Dest:d.ini\r\n"
            self.users = ["d.ini"]
            if kind == "hardlinked":
                self.hardlinks = [("d.ini", "zweit.ini")]
        elif kind == "classes":
            def table(first, count, tag):
                lines = [b"[CLASSID]\r\nMAXCLASSID=900000\r\n"]
                lines += [b"%d=%s%d,Fenster\r\n" % (first + i, tag, i) for i in range(count)]
                lines.append(b"[CLASSINFO]\r\nNoSpace=%d\r\n" % first)
                return b"".join(lines)
            self.files["k.ini"] = table(51, size // 20, b"Neu")
            self.files["c.ini"] = table(51, size // 10, b"Alt")
            self.files["ctl.txt"] = b"[CLASS_INI]\r\nSrc:k.ini;Dest:c.ini\r\n"
            self.users = ["c.ini"]
        else:
            count = 6
            self.files["neu/Settings.ini"] = b"[CLASSID]\r\n" + b"".join(
                b"%d=Prog%d,Main\r\n" % (i + 7, i) for i in range(count))
            self.files["user/Settings.ini"] = b"[CLASSID]\r\n" + b"".join(
                b"%d=Prog%d,Main\r\n" % (i + 2, i) for i in range(count))
            for i in range(count):
                self.files["neu/ProgramSetting/SETTING_%010d.INI" % (i + 7)] = ini(rng, size // 1200, 100, b"neu")
                name = "user/ProgramSetting/SETTING_%010d.INI" % (i + 2)
                self.files[name] = ini(rng, size // 600, 100, b"alt")
                self.users.append(name)
            self.files["ctl.txt"] = b"[SETTINGS_INI]\r\nSrc:neu\\Settings.ini;Dest:user\\Settings.ini\r\n"

    def held(self, data):
        return classes(data) if self.kind == "classes" else entries(data)

    def lay_out(self, folder, exe):
        if os.path.exists(folder):
            shutil.rmtree(folder)
        for name, data in self.files.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        for existing, new in self.hardlinks:
            os.link(os.path.join(folder, existing), os.path.join(folder, new))
        shutil.copy(exe, os.path.join(folder, "Blendor.exe"))


def start(folder):
    return subprocess.Popen([WINE, os.path.join(folder, "Blendor.exe"), "ctl.txt"], cwd=folder,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)


def run(folder):
    process = start(folder)
    out, _ = process.communicate(timeout=600)
    return out


def kill_after(folder, seconds):
    process = start(folder)
    time.sleep(seconds)
    finished = process.poll() is not None
    # The whole session of that start: the loader and the Windows process it became.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.communicate()
    return finished


def kill_while_writing(folder, limit, rng):
    """Kills the run a random few milliseconds after a file of the writer shows up beside a
    destination (the writing takes a small share of a run: random moments seldom hit it)."""
    process = start(folder)
    began = time.monotonic()
    seen = False
    while process.poll() is None and time.monotonic() - began < limit:
        for base, _, names in os.walk(folder):
            if any(".~blendor" in name for name in names):
                seen = True
                break
        if seen:
            time.sleep(rng.uniform(0.0, 0.05))
            break
        time.sleep(0.002)
    finished = process.poll() is not None
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.communicate()
    return finished


def snapshot(folder):
    found = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            if rel in ("ctl.log", "Blendor.exe"):
                continue
            with open(path, "rb") as f:
                found[rel] = f.read()
    return found


def traces_of_the_kill(scene, folder):
    """A destination missing, or a temporary file, backup or mark beside it."""
    for name in scene.users:
        if not os.path.exists(os.path.join(folder, name)):
            return True
    for base, _, names in os.walk(folder):
        if any(".~blendor" in name for name in names):
            return True
    return False


def check(scene, folder, console):
    for name in scene.users:
        had = scene.held(scene.files[name])
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                if had <= scene.held(f.read()):
                    continue
        return "%s lost settings" % name
    for existing, new in scene.hardlinks:
        if not os.path.samefile(os.path.join(folder, existing), os.path.join(folder, new)):
            return "%s and %s are no longer one file" % (existing, new)
    for base, _, names in os.walk(folder):
        for name in names:
            if name.endswith(".~blendor") or name.endswith(".~blendor.bak") or name.endswith(".~blendor.mark"):
                return "left over: %s" % os.path.join(base, name)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("work")
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--entries", type=int, default=20000)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    kinds = ["standard", "hardlinked", "classes", "settings"]
    timing = {}
    # rounds, killed before the end, failures, kills that left a file missing or one of ours
    counts = {kind: [0, 0, 0, 0] for kind in kinds}
    failures = 0
    for round_number in range(args.rounds):
        kind = kinds[round_number % len(kinds)]
        scene = Scene(kind, rng, args.entries)
        folder = os.path.join(args.work, kind)
        if kind not in timing:
            scene.lay_out(folder, args.exe)
            run(folder)  # the first start of a prefix takes longer
            scene.lay_out(folder, args.exe)
            began = time.monotonic()
            run(folder)
            timing[kind] = time.monotonic() - began
            print("%s: a whole run takes %.2f s" % (kind, timing[kind]), flush=True)
        scene.lay_out(folder, args.exe)
        # Every other round at a random moment, the others while a file is being written.
        watching = (round_number // len(kinds)) % 2 == 1
        moment = rng.uniform(0.0, timing[kind])
        finished = kill_while_writing(folder, 3 * timing[kind], rng) if watching else kill_after(folder, moment)
        if traces_of_the_kill(scene, folder):
            counts[kind][3] += 1
        run(folder)
        before_last = snapshot(folder)
        console = run(folder)
        failure = check(scene, folder, console)
        after = snapshot(folder)
        if failure and after == before_last:
            # Left as it was: the message must name a file that holds the user's settings.
            for rel, data in after.items():
                named = win_path(os.path.join(folder, rel)).encode() in console
                if named and all(scene.held(scene.files[name]) <= scene.held(data) for name in scene.users):
                    failure = None
        counts[kind][0] += 1
        counts[kind][1] += 0 if finished else 1
        if failure:
            counts[kind][2] += 1
            failures += 1
            keep = os.path.join(args.work, "failed-%d-%s" % (round_number, kind))
            shutil.copytree(folder, keep)
            print("round %d (%s, killed at %.3f s): %s; files kept in %s" % (round_number, kind, moment, failure, keep),
                  flush=True)
    print("kind        rounds  killed while running  failures  kill left traces")
    for kind in kinds:
        print("%-11s %6d  %20d  %8d  %16d" % (kind, *counts[kind]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
