#!/usr/bin/env python3
"""Tests of tools/check-placement: small trees made in a temporary folder, one planted fault at a
time. Run by ctest as placement.Checker."""

import os
import unittest

from planted_tree import run_on_tree

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-placement')

LIST_HEAD = '# the sources that include the catalogue\n'

# A tree whose list is exact: the catalogue reached directly, through a chain of headers, through
# an include written from the including file's folder, and from test support.
CLEAN = {
    'SharedLib/bus/MessageCatalogue.h': '#include <cstddef>\n#include QM_MESSAGE_CATALOGUE_HEADER\n',
    'SharedLib/bus/Receiver.h': '#include "SharedLib/bus/MessageCatalogue.h"\n',
    'SharedLib/bus/Receiver.cpp': '#include "SharedLib/bus/Receiver.h"\n',
    'SharedLib/util/Text.h': '#include <string>\n',
    'SharedLib/util/Text.cpp': '#include "SharedLib/util/Text.h"\n#include "Missing.h"\n',
    'SharedLib/ui/Window.cpp': '#include "../bus/Receiver.h"\n',
    'SharedLib/testing/FakeReceiver.cpp': '#  include <SharedLib/bus/Receiver.h>\n',
    'SharedLib/testing/FakeClock.cpp': '#include "SharedLib/util/Text.h"\n',
    # Tests are built once and never listed; a library inside the folder has its own sources.
    'SharedLib/bus/Receiver_test.cpp': '#include "SharedLib/bus/Receiver.h"\n',
    'SharedLib/inner/CMakeLists.txt': 'quenrix_library(inner LINKS SharedLib)\n',
    'SharedLib/inner/Inner.cpp': '#include "SharedLib/bus/Receiver.h"\n',
    # A build tree inside the folder is left out.
    'SharedLib/out/CMakeCache.txt': '',
    'SharedLib/out/Generated.cpp': '#include "SharedLib/bus/Receiver.h"\n',
    'SharedLib/per-program-sources.txt': LIST_HEAD + 'bus/Receiver.cpp\nui/Window.cpp  # a comment\n\n'
                                         'testing/FakeReceiver.cpp\n',
    'devices/Device.cpp': '#include "SharedLib/bus/Receiver.h"\n',
    'devices/Plain.cpp': '#include "SharedLib/util/Text.h"\n',
    'devices/per-program-sources.txt': LIST_HEAD + 'Device.cpp\n',
    # A library without a list is not checked.
    'Kelvor/Program.cpp': '#include "SharedLib/bus/Receiver.h"\n',
}


def run(files):
    return run_on_tree(CHECKER, files)


class CheckPlacementTest(unittest.TestCase):
    def test_an_exact_list_passes(self):
        code, output = run(CLEAN)
        self.assertEqual(code, 0, output)
        self.assertIn('lists exactly the sources that include the catalogue', output)

    def test_a_misplaced_source_fails_naming_it_and_the_fix(self):
        # (files changed or added, the fault line the checker must print)
        cases = [
            ({'SharedLib/ui/Window.cpp': '#include "SharedLib/util/Text.h"\n'},
             'SharedLib/per-program-sources.txt:3: ui/Window.cpp: no longer includes '
             'SharedLib/bus/MessageCatalogue.h; take it off the list, it is compiled once for both programs'),
            ({'SharedLib/util/Text.cpp': '#include "SharedLib/util/Format.h"\n',
              'SharedLib/util/Format.h': '#include "SharedLib/bus/Receiver.h"\n'},
             'SharedLib/util/Text.cpp: includes SharedLib/bus/MessageCatalogue.h (SharedLib/util/Format.h -> '
             'SharedLib/bus/Receiver.h -> SharedLib/bus/MessageCatalogue.h); add it to '
             'SharedLib/per-program-sources.txt to compile it once per program'),
            ({'devices/New.cpp': '#include "SharedLib/bus/MessageCatalogue.h"\n'},
             'devices/New.cpp: includes SharedLib/bus/MessageCatalogue.h (SharedLib/bus/MessageCatalogue.h); '
             'add it to devices/per-program-sources.txt'),
            ({'devices/per-program-sources.txt': LIST_HEAD + 'Device.cpp\nGone.cpp\n'},
             'devices/per-program-sources.txt:3: Gone.cpp: no source of devices; take it off the list'),
            ({'devices/per-program-sources.txt': LIST_HEAD + 'Device.cpp\n../SharedLib/bus/Receiver.cpp\n'},
             'devices/per-program-sources.txt:3: ../SharedLib/bus/Receiver.cpp: no source of devices'),
            ({'SharedLib/per-program-sources.txt': CLEAN['SharedLib/per-program-sources.txt'] + 'bus/Receiver_test.cpp\n'},
             'SharedLib/per-program-sources.txt:6: bus/Receiver_test.cpp: a test, built once for the grade program'),
        ]
        for changed, fault in cases:
            with self.subTest(fault=fault):
                code, output = run({**CLEAN, **changed})
                self.assertEqual(code, 1, output)
                self.assertIn(fault, output)
                self.assertIn('check-placement: 1 sources are placed wrongly', output)


if __name__ == '__main__':
    unittest.main()
