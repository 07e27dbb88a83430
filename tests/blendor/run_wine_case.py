#!/usr/bin/env python3
"""Runs one Blendor case folder under Wine and compares every byte.

A case folder holds:
  args     the arguments, one per line (none: the program is started without any);
           @DIR@ stands for the scratch folder as Windows sees it
  in/      files put into the scratch folder, where Blendor.exe is copied too, so that
           it is the program directory
  attrs    optional: "<path> readonly|hidden|system" per line, set on files of in/
  out/     files that must exist afterwards with exactly these bytes (@DIR@ replaced)
  console  the exact bytes expected on standard output (@DIR@ replaced)
  exit     the expected exit code (0 when missing; -1 shows as 255)
  absent   optional: paths that must not exist afterwards

Every other file must still hold what in/ gave it; nothing else may appear, except a
Blendor.rul written by the program, which must then be the default rule file.
The program is started from another current folder than the scratch folder.
"""
import os
import shutil
import subprocess
import sys


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_under(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            full = os.path.join(folder, name)
            found[os.path.relpath(full, root)] = full
    return found


def show(data):
    return "\n".join(repr(line) for line in data.split(b"\n"))


def main():
    case, work_root, exe, default_rule = sys.argv[1:5]
    name = os.path.basename(os.path.normpath(case))
    # The 32-bit and 64-bit runs of a case may run at once.
    scratch = os.path.join(work_root, os.environ.get("WINDOWS_BUILD", "win64"), name)
    elsewhere = scratch + ".cwd"
    for folder in (scratch, elsewhere):
        if os.path.exists(folder):
            subprocess.run(["chmod", "-R", "u+w", folder], check=False)
            shutil.rmtree(folder)
    inputs = os.path.join(case, "in")
    if os.path.isdir(inputs):
        shutil.copytree(inputs, scratch, symlinks=True)
    else:
        os.makedirs(scratch)
    os.makedirs(elsewhere)
    shutil.copy(exe, os.path.join(scratch, "Blendor.exe"))

    here = win_path(scratch).encode()
    def expand(data):
        return data.replace(b"@DIR@", here)

    attrs = os.path.join(case, "attrs")
    if os.path.exists(attrs):
        for line in read(attrs).decode().splitlines():
            if not line.strip():
                continue
            path, attr = line.split()
            target = os.path.join(scratch, path)
            if attr == "readonly":
                os.chmod(target, 0o444)
            else:
                os.setxattr(target, "user.DOSATTRIB", {"hidden": b"0x2", "system": b"0x4"}[attr])

    args = []
    if os.path.exists(os.path.join(case, "args")):
        args = [expand(a) for a in read(os.path.join(case, "args")).split(b"\n") if a != b""]
        args = [a.rstrip(b"\r") for a in args]
    run = subprocess.run([os.environ.get("WINE", "wine"), os.path.join(scratch, "Blendor.exe")] + args, cwd=elsewhere,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)

    with open(scratch + ".console", "wb") as f:
        f.write(run.stdout)

    failures = []
    expected_exit = 0
    if os.path.exists(os.path.join(case, "exit")):
        expected_exit = int(read(os.path.join(case, "exit")).strip())
    if run.returncode != expected_exit:
        # Blendor itself writes nothing to standard error: what is there comes from Wine.
        failures.append("exit code %d, expected %d; standard error:\n%s"
                        % (run.returncode, expected_exit, show(run.stderr)))
    expected_console = expand(read(os.path.join(case, "console")))
    if run.stdout != expected_console:
        failures.append("console differs:\n--- got\n%s\n--- expected\n%s" % (show(run.stdout), show(expected_console)))

    outputs = files_under(os.path.join(case, "out")) if os.path.isdir(os.path.join(case, "out")) else {}
    given = files_under(inputs) if os.path.isdir(inputs) else {}
    present = files_under(scratch)
    present.pop("Blendor.exe", None)
    for rel, full in sorted(outputs.items()):
        if rel not in present:
            failures.append("%s was not written" % rel)
            continue
        got, want = read(present[rel]), expand(read(full))
        if got != want:
            failures.append("%s differs:\n--- got\n%s\n--- expected\n%s" % (rel, show(got), show(want)))
    for rel, full in sorted(present.items()):
        if rel in outputs:
            continue
        if rel in given:
            if read(full) != read(given[rel]):
                failures.append("%s changed but should not have:\n%s" % (rel, show(read(full))))
        elif rel == "Blendor.rul":
            if read(full) != read(default_rule):
                failures.append("Blendor.rul is not the default rule file:\n%s" % show(read(full)))
        else:
            failures.append("unexpected file %s:\n%s" % (rel, show(read(full))))
    if os.path.exists(os.path.join(case, "absent")):
        for rel in read(os.path.join(case, "absent")).decode().split():
            if os.path.exists(os.path.join(scratch, rel)):
                failures.append("%s should not exist" % rel)

    if failures:
        print("case %s failed:" % name)
        for failure in failures:
            print(failure)
        return 1
    print("case %s passed" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
