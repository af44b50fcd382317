#!/usr/bin/env python3
"""Tests of tools/check-layering: small trees made in a temporary folder, each with its own order
file, one planted include at a time. Run by ctest as layering.Checker."""

import os
import textwrap
import unittest

from planted_tree import run_on_tree

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-layering')

ORDER = textwrap.dedent('''\
    [libraries]
    host
    low
    mid side      # side by side
    prog/engine   # a library inside another's folder
    prog/app
    prog

    [platform]
    sqlite3 cairo SDL

    [host]
    win
    gdi

    [mid]
    base
    top
    top/inner     # a deeper folder with a row of its own
    .

    [prog/app]
    view
''')

# A tree that keeps the order: every kind of include the order allows.
CLEAN = {
    'host/gdi/Dc.h': '#include <cairo.h>\n#include "host/win/Types.h"\n',
    'host/win/Types.h': '',
    'host/registry/Hive_test.cpp': '#include <sqlite3.h>\n',
    'low/Low.h': '#include "host/gdi/Dc.h"\n#include <vector>\n#include "gtest/gtest.h"\n',
    'low/testing/FakeLow.h': '#include "low/Low.h"\n',
    'low/Low_test.cpp': '#include "low/testing/FakeLow.h"\n',
    'mid/base/Base.h': '#include "low/Low.h"\n#include "Local.h"\n',
    'mid/base/Local.h': '',
    'mid/top/Top.h': '#include "mid/base/Base.h"\n#include "../base/Local.h"\n',
    'mid/Mid.cpp': '#include "mid/top/Top.h"\n#include "mid/top/inner/Inner.h"\n',
    'mid/top/inner/Inner.h': '#include "mid/top/Top.h"\n',
    # A deeper folder without a row of its own belongs to the sub-folder it sits in.
    'mid/base/deeper/Deeper.h': '#include "mid/base/Base.h"\n',
    'mid/base/Base_test.cpp': '#include "mid/top/Top.h"\n#include "low/testing/FakeLow.h"\n',
    'mid/testing/FakeMid.h': '#include "mid/Mid.h"\n',
    'side/Side.h': '#include "low/Low.h"\n',
    'prog/engine/Engine.h': '#include "mid/top/Top.h"\n#include "side/Side.h"\n',
    'prog/app/view/View.h': '#include "prog/engine/Engine.h"\n',
    'prog/main.cpp': '#include "prog/app/view/View.h"\n',
    # Outside every library: a tool may use the libraries, none of them the tool.
    'tools/Tool.h': '',
    'tools/Tool.cpp': '#include "tools/Tool.h"\n#include "prog/main.cpp"\n#include "low/testing/FakeLow.h"\n',
    # A build tree made inside a library's folder is not part of it.
    'low/out/CMakeCache.txt': '',
    'low/out/Generated.cpp': '#include "prog/main.cpp"\n',
}


def run(files, order=ORDER):
    if order is not None:
        files = {**files, 'docs/layering.txt': order}
    return run_on_tree(CHECKER, files)


class CheckLayeringTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_order_passes(self):
        code, output = run(CLEAN)
        self.assertEqual(code, 0, output)
        self.assertIn('every include keeps the order', output)

    def test_a_planted_include_that_breaks_the_order_fails_naming_it(self):
        # (planted file, its text, the fault line the checker must print)
        cases = [
            ('low/Up.cpp', '// a comment\n#include "mid/base/Base.h"\n',
             'low/Up.cpp:2: #include "mid/base/Base.h": low may not use mid (above it)'),
            ('mid/Beside.cpp', '#include "side/Side.h"\n',
             'mid/Beside.cpp:1: #include "side/Side.h": mid may not use side (beside it)'),
            ('side/Beside.cpp', '#include "mid/base/Base.h"\n',
             'side/Beside.cpp:1: #include "mid/base/Base.h": side may not use mid (beside it)'),
            ('host/Up.cpp', '#include "low/Low.h"\n',
             'host/Up.cpp:1: #include "low/Low.h": host may not use low (above it)'),
            ('mid/base/Up.cpp', '#include "mid/top/Top.h"\n',
             'mid/base/Up.cpp:1: #include "mid/top/Top.h": mid/base may not use mid/top (above it)'),
            ('mid/top/Down.cpp', '#include "mid/top/inner/Inner.h"\n',
             'mid/top/Down.cpp:1: #include "mid/top/inner/Inner.h": mid/top may not use mid/top/inner (above it)'),
            ('mid/top/inner/Up.cpp', '#include "mid/Mid.h"\n',
             'mid/top/inner/Up.cpp:1: #include "mid/Mid.h": mid/top/inner may not use mid/. (above it)'),
            ('mid/top/Up.cpp', '#include "mid/Mid.h"\n',
             'mid/top/Up.cpp:1: #include "mid/Mid.h": mid/top may not use mid/. (above it)'),
            # Written relative to the including file, or in angle brackets: the same header.
            ('mid/base/Relative.cpp', '#include "../top/Top.h"\n',
             'mid/base/Relative.cpp:1: #include "../top/Top.h": mid/base may not use mid/top (above it)'),
            ('mid/base/Bracket.cpp', '#  include <mid/top/Top.h>\n',
             'mid/base/Bracket.cpp:1: #include <mid/top/Top.h>: mid/base may not use mid/top (above it)'),
            ('mid/other/New.cpp', '#include "mid/base/Base.h"\n',
             'mid/other/New.cpp:1: #include "mid/base/Base.h": the sub-folder mid/other is not in the order'),
            ('low/buildinfo/Up.cpp', '#include "mid/Mid.h"\n',
             'low/buildinfo/Up.cpp:1: #include "mid/Mid.h": low may not use mid (above it)'),
            ('low/one/A.cpp', '#include "low/two/B.h"\n',
             'low/one/A.cpp:1: #include "low/two/B.h": low has no order of its sub-folders'),
            ('prog/engine/Up.cpp', '#include "prog/app/view/View.h"\n',
             'prog/engine/Up.cpp:1: #include "prog/app/view/View.h": prog/engine may not use prog/app (above it)'),
            ('low/UsesTool.cpp', '#include "tools/Tool.h"\n',
             'low/UsesTool.cpp:1: #include "tools/Tool.h": a file outside every library'),
            ('mid/base/Escapes.cpp', '#include "../../tools/Tool.h"\n',
             'mid/base/Escapes.cpp:1: #include "../../tools/Tool.h": a file outside every library'),
            ('mid/Fake.cpp', '#include "low/testing/FakeLow.h"\n',
             'mid/Fake.cpp:1: #include "low/testing/FakeLow.h": test support in product code'),
            ('low/Low_test.cpp', '#include "mid/testing/FakeMid.h"\n',
             'low/Low_test.cpp:1: #include "mid/testing/FakeMid.h": low may not use mid (above it)'),
            ('low/Draw.cpp', '#include <cairo-ft.h>\n',
             'low/Draw.cpp:1: #include <cairo-ft.h>: a platform header, for the host library only'),
            ('mid/Keys_test.cpp', '#include "SDL_keyboard.h"\n',
             'mid/Keys_test.cpp:1: #include "SDL_keyboard.h": a platform header, for the host library only'),
        ]
        for path, text, fault in cases:
            with self.subTest(path=path):
                code, output = run({**CLEAN, path: text})
                self.assertEqual(code, 1, output)
                self.assertIn(fault + '\n', output)
                self.assertIn('check-layering: 1 includes break the order', output)

    def test_an_order_file_that_cannot_be_read_stops_the_check(self):
        cases = [
            (None, 'layering.txt'),
            ('[mid]\nbase\n', 'no [libraries] section'),
            ('low\n[libraries]\n', 'a name before the first section'),
            ('[libraries]\nlow\n[other]\nx\n', 'section [other] names no library'),
            ('[libraries]\nlow\nlow\n', 'low given twice in [libraries]'),
            ('[libraries]\nlow\n[low]\n[low]\n', 'section [low] given twice'),
        ]
        for order, message in cases:
            with self.subTest(message=message):
                code, output = run(CLEAN, order)
                self.assertEqual(code, 2, output)
                self.assertIn(message, output)


if __name__ == '__main__':
    unittest.main()
