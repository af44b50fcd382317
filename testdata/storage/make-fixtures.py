#!/usr/bin/python3
# Makes the OLE compound-file fixtures of the structured-storage tests with libgsf, a compound-file
# writer independent of ours: pages.ole with 512-byte sectors through the `gsf createole` command
# (Debian libgsf-bin), pages4096.ole with 4096-byte sectors through libgsf's own writer (Debian
# gir1.2-gsf-1 and python3-gi; the command has no sector-size option). Both hold the same streams:
#
#   header            12 bytes
#   index             "VKQINDEX" and counted UTF-16LE names, a HEADER, a VERSION and a name of no
#                     page form among the pages
#   1X2.LWK           100 bytes        (mini stream)
#   BOUNDARY-7.LWK    4095 bytes       (the last size in the mini stream)
#   -1X4.LWK          4096 bytes       (the first size in regular sectors)
#   3D-ALL.LWK        5000 bytes
#   1X2X3.ZRV         1 byte
#   2X2.LWK           0 bytes          (an empty stream)
#   sub/AVOIDANCE.LWK 300 bytes        (a sub-storage)
#
# Stream bytes are Content(name, size) below, which the tests compute too.
# Run from this folder: ./make-fixtures.py
import os
import struct
import subprocess
import tempfile

PAGES = [("1X2.LWK", 100), ("BOUNDARY-7.LWK", 4095), ("-1X4.LWK", 4096), ("3D-ALL.LWK", 5000), ("1X2X3.ZRV", 1), ("2X2.LWK", 0)]
SUB = [("AVOIDANCE.LWK", 300)]
INDEX_NAMES = ["HEADER", "1X2.LWK", "version", "BOUNDARY-7.LWK", "notes.txt", "-1X4.LWK", "3D-ALL.LWK", "1X2X3.ZRV", "2X2.LWK"]


def content(name, size):
    seed = sum(name.encode()) & 0xFF
    return bytes((seed + 7 * i) & 0xFF for i in range(size))


def index():
    data = b"VKQINDEX"
    for name in INDEX_NAMES:
        data += struct.pack("<H", len(name)) + name.encode("utf-16-le")
    return data


def streams():
    yield "header", b"header bytes"
    yield "index", index()
    for name, size in PAGES:
        yield name, content(name, size)


def with_gsf_command(target):
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for name, data in streams():
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(data)
            paths.append(os.path.join(".", name))
        os.mkdir(os.path.join(folder, "sub"))
        for name, size in SUB:
            with open(os.path.join(folder, "sub", name), "wb") as f:
                f.write(content(name, size))
        paths.append("sub")
        subprocess.run(["gsf", "createole", os.path.abspath(target)] + paths, cwd=folder, check=True,
                       stdout=subprocess.DEVNULL)


def with_gsf_library(target, sector_size):
    import gi
    gi.require_version("Gsf", "1")
    from gi.repository import Gsf
    sink = Gsf.OutputStdio.new(os.path.abspath(target))
    ole = Gsf.OutfileMSOle.new_full(sink, sector_size, 64)
    for name, data in streams():
        child = ole.new_child(name, False)
        child.write(data)
        child.close()
    sub = ole.new_child("sub", True)
    for name, size in SUB:
        child = sub.new_child(name, False)
        child.write(content(name, size))
        child.close()
    sub.close()
    ole.close()  # closes the sink too


with_gsf_command("pages.ole")
with_gsf_library("pages4096.ole", 4096)
