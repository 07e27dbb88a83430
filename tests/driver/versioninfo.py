#!/usr/bin/env python3
"""Prints the version resource of Windows files, one line per file:
FILE<TAB>fixed file version<TAB>fixed product version<TAB>FileVersion<TAB>ProductVersion<TAB>ProductName<TAB>FileDescription<TAB>SourceCommit
A file without a version resource prints FILE<TAB>none. Reads the bytes only (no Windows needed)."""
import struct
import sys

SIGNATURE = struct.pack("<I", 0xFEEF04BD)


def string_value(data, key):
    """The value that follows KEY in the string table (UTF-16LE, zero-terminated, aligned)."""
    needle = key.encode("utf-16-le") + b"\0\0"
    at = data.find(needle)
    if at < 0:
        return None
    at += len(needle)
    while data[at:at + 2] == b"\0\0":  # padding to the next 32-bit boundary
        at += 2
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def dotted(ms, ls):
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def describe(path):
    data = open(path, "rb").read()
    at = data.find(SIGNATURE)
    if at < 0 or data.find(b"V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0") < 0:
        return "none"
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", data, at)
    fields = [dotted(file_ms, file_ls), dotted(product_ms, product_ls)]
    for key in ("FileVersion", "ProductVersion", "ProductName", "FileDescription", "SourceCommit"):
        fields.append(string_value(data, key) or "")
    return "\t".join(fields)


for name in sys.argv[1:]:
    print(name + "\t" + describe(name))
