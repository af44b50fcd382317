#!/usr/bin/env python3
"""The entry lines a machine's file list should hold for a folder tree, from Python's own os.walk.
Usage: file_list.py <host folder> <its Windows path>. One line per entry, in any order."""
import os
import sys

ROOT, WINDOWS = sys.argv[1], sys.argv[2]
BAD = set('\\/:*?"<>|')


def windows(path):
    relative = os.path.relpath(path, ROOT)
    return WINDOWS + "\\" + relative.replace("/", "\\")


def signed32(value):
    value &= 0xFFFFFFFF
    return value - (1 << 32) if value >= 1 << 31 else value


for folder, folders, files in os.walk(ROOT):
    for name in list(folders):
        if BAD & set(name):
            folders.remove(name)
            continue
        path = os.path.join(folder, name)
        stamp = int(os.lstat(path).st_mtime)
        if name.startswith("."):
            count = total = 0
            for inner, _, inner_files in os.walk(path):
                for f in inner_files:
                    count += 1
                    total = signed32(total + os.lstat(os.path.join(inner, f)).st_size)
            print(f"{windows(path)[:511]}|{stamp}|<DIR>|{count}|{total}")
            folders.remove(name)
        else:
            print(f"{windows(path)[:511]}|{stamp}|<DIR>|")
    for name in files:
        path = os.path.join(folder, name)
        if BAD & set(name) or (folder == ROOT and name == "filelist.txt"):
            continue
        info = os.lstat(path)
        print(f"{windows(path)[:511]}|{int(info.st_mtime)}||{signed32(info.st_size)}")
