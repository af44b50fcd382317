#!/usr/bin/env python3
"""Compares two folder trees by relative path and SHA-256 of each file.

Usage: compare_trees.py SOURCE TARGET [--skip NAME]...
Every file of SOURCE must be in TARGET with the same content, and TARGET may hold no file that
SOURCE lacks, except below the top-level names given with --skip. Exits 0 when they match and
prints the differences otherwise.
"""
import argparse
import hashlib
import os
import sys


def tree(root, skip):
    files = {}
    for folder, subfolders, names in os.walk(root, followlinks=False):
        relative_folder = os.path.relpath(folder, root)
        if relative_folder == ".":
            subfolders[:] = [name for name in subfolders if name not in skip]
            names = [name for name in names if name not in skip]
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as handle:
                digest = hashlib.sha256(handle.read()).hexdigest()
            files[os.path.normpath(os.path.join(relative_folder, name)).lower()] = digest
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--skip", action="append", default=[])
    arguments = parser.parse_args()
    source = tree(arguments.source, set(arguments.skip))
    target = tree(arguments.target, set(arguments.skip))
    differences = sorted(set(source) ^ set(target)) + sorted(
        path for path in set(source) & set(target) if source[path] != target[path])
    for path in differences:
        print(path)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
