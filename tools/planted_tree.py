"""Runs a checker of tools/ on a small tree planted in a temporary folder: the helper of the
checkers' own tests."""

import os
import subprocess
import sys
import tempfile


def run_on_tree(checker, files):
    """Writes each {path below the root: text} and runs the checker on the root; returns its exit
    code and what it printed."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as f:
                f.write(text)
        done = subprocess.run([sys.executable, checker, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr
