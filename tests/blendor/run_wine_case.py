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
  links    optional: paths of in/ that are symbolic links and must still be links to the
           same target afterwards
  hardlinks  optional: "<path of in/> <new path>" per line: the new path is made a second
           name of that file before the run, and both must still name one file afterwards
  search-path  optional, empty: the program is started by its bare name through the
           search path, and the current folder (where the inputs then lie) is the one
           compared; Blendor.exe alone lies in the scratch folder
@LONG<n>@ in names of in/ and out/, args, console and out/ contents stands for a file name
that makes "<scratch folder>\<name>" exactly n characters long (ending in ".ini").
No .ini file may appear in the Wine prefix's Windows folder (a relative path given to the
profile functions would land there).

Every other file must still hold what in/ gave it; nothing else may appear, except a
Blendor.rul written by the program, which must then be the default rule file.
The program is started from another current folder than the scratch folder.
"""
import os
import re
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


LONG = re.compile(rb"@LONG(\d+)@")


def windows_inis():
    prefix = os.environ.get("WINEPREFIX")
    folder = os.path.join(prefix, "drive_c", "windows") if prefix else None
    if not folder or not os.path.isdir(folder):
        return set()
    return {rel for rel in files_under(folder) if rel.lower().endswith(".ini")}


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
    by_search_path = os.path.exists(os.path.join(case, "search-path"))
    program_folder = scratch
    if by_search_path:
        scratch, elsewhere = elsewhere, scratch
    here = win_path(scratch).encode()
    def expand(data):
        data = LONG.sub(lambda m: b"l" * (int(m.group(1)) - len(here) - 5) + b".ini", data)
        return data.replace(b"@DIR@", here)
    def expand_name(rel):
        return expand(rel.encode()).decode()

    inputs = os.path.join(case, "in")
    if os.path.isdir(inputs):
        shutil.copytree(inputs, scratch, symlinks=True)
        for rel in files_under(scratch):
            if expand_name(rel) != rel:
                os.rename(os.path.join(scratch, rel), os.path.join(scratch, expand_name(rel)))
    else:
        os.makedirs(scratch)
    os.makedirs(elsewhere)
    shutil.copy(exe, os.path.join(program_folder, "Blendor.exe"))

    links = {}
    if os.path.exists(os.path.join(case, "links")):
        for rel in read(os.path.join(case, "links")).decode().split():
            links[rel] = os.readlink(os.path.join(scratch, rel))

    hardlinks = []
    if os.path.exists(os.path.join(case, "hardlinks")):
        for line in read(os.path.join(case, "hardlinks")).decode().splitlines():
            if line.strip():
                existing, new = line.split()
                os.link(os.path.join(scratch, existing), os.path.join(scratch, new))
                hardlinks.append((existing, new))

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
    inis_before = windows_inis()
    env = dict(os.environ)
    wine = os.environ.get("WINE", "wine")
    command = [wine, os.path.join(program_folder, "Blendor.exe")]
    cwd = elsewhere
    if by_search_path:
        env["WINEPATH"] = win_path(program_folder)
        # Through the command interpreter, as a batch file would: the program's first
        # argument is then its bare name.
        command = [wine, "cmd", "/c", "Blendor"]
        cwd = scratch
    run = subprocess.run(command + args, cwd=cwd, env=env,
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
    outputs = {expand_name(rel): full for rel, full in outputs.items()}
    given = files_under(inputs) if os.path.isdir(inputs) else {}
    given = {expand_name(rel): full for rel, full in given.items()}
    present = files_under(scratch)
    present.pop("Blendor.exe", None)
    for rel, target in sorted(links.items()):
        path = os.path.join(scratch, rel)
        if not os.path.islink(path) or os.readlink(path) != target:
            failures.append("%s is no longer a link to %s" % (rel, target))
    for existing, new in hardlinks:
        a, b = os.path.join(scratch, existing), os.path.join(scratch, new)
        if not (os.path.exists(a) and os.path.exists(b) and os.path.samefile(a, b)):
            failures.append("%s and %s are no longer one file" % (existing, new))
    for new_ini in sorted(windows_inis() - inis_before):
        failures.append("%s appeared in the Windows folder of the prefix" % new_ini)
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
