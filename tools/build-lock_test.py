#!/usr/bin/env python3
"""Tests of the build folder's lock in tools/build: two runs of the script in one planted tree
(tools/build itself, a set-up that does nothing, a cmake stand-in that reports over FIFOs when it
starts and waits to be let go). Run by ctest as tools.BuildLock."""

import os
import select
import shutil
import stat
import subprocess
import tempfile
import unittest

BUILD = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'build')

# Stands in for cmake: notes its start and end in the log and waits for a line on the release
# FIFO in between, so that the test decides how long a build lasts.
CMAKE = '''#!/usr/bin/env bash
echo "start $TAG" >> "$LOG"
echo "$TAG" > "$STARTED"
read -r _ < "$RELEASE"
echo "end $TAG" >> "$LOG"
'''


class BuildLockTest(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix='build-lock')
        self.addCleanup(shutil.rmtree, self.tree)
        os.makedirs(os.path.join(self.tree, 'tools'))
        os.makedirs(os.path.join(self.tree, 'bin'))
        os.makedirs(os.path.join(self.tree, 'build'))
        shutil.copy(BUILD, os.path.join(self.tree, 'tools', 'build'))
        self.write('tools/setup', '#!/usr/bin/env bash\nexit 0\n')
        self.write('bin/cmake', CMAKE)
        self.write('build/build.ninja', '')  # configured: only the build step runs
        self.log = os.path.join(self.tree, 'log')
        self.started = os.path.join(self.tree, 'started')
        self.release = os.path.join(self.tree, 'release')
        os.mkfifo(self.started)
        os.mkfifo(self.release)

    def write(self, relative, text):
        path = os.path.join(self.tree, relative)
        with open(path, 'w') as f:
            f.write(text)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def start(self, tag):
        env = dict(os.environ, PATH=os.path.join(self.tree, 'bin') + os.pathsep + os.environ['PATH'],
                   TAG=tag, LOG=self.log, STARTED=self.started, RELEASE=self.release)
        run = subprocess.Popen([os.path.join(self.tree, 'tools', 'build')], env=env,
                               stdout=subprocess.PIPE, text=True, start_new_session=True)
        self.addCleanup(self.stop, run)
        return run

    @staticmethod
    def stop(run):
        if run.poll() is None:
            os.killpg(run.pid, 9)
            run.wait()
        run.stdout.close()

    def wait_started(self):
        with open(self.started) as f:
            return f.read().strip()

    def let_go(self):
        with open(self.release, 'w') as f:
            f.write('go\n')

    def test_a_second_build_waits_for_the_first(self):
        first = self.start('first')
        self.assertEqual(self.wait_started(), 'first')
        second = self.start('second')
        # The second says that it waits before it builds anything (without the lock it would go
        # straight on into the build and say nothing; the margin only keeps that from hanging).
        ready, _, _ = select.select([second.stdout], [], [], 60)
        self.assertTrue(ready, 'the second build did not wait for the first')
        self.assertIn('another build is running in build; waiting', second.stdout.readline())
        self.let_go()
        self.assertEqual(first.wait(), 0)
        self.assertEqual(self.wait_started(), 'second')
        self.let_go()
        self.assertEqual(second.wait(), 0)
        with open(self.log) as f:
            self.assertEqual(f.read().split('\n'), ['start first', 'end first', 'start second', 'end second', ''])
        self.assertTrue(os.path.exists(os.path.join(self.tree, 'build', '.build.lock')))


if __name__ == '__main__':
    unittest.main()
