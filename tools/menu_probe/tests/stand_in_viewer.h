#pragma once
// A stand-in tarvelo_viewer: a script that records its arguments and open descriptors into
// "record.txt" beside it and then plays "script.txt": "print TEXT" (a line), "part TEXT" (no line
// end), "wait NAME" (until the file NAME beside it exists), "situation NAME" (a saved situation
// of the route Demo), "setting KEY=VALUE" (saved into the settings file), "exit CODE".

#include <filesystem>
#include <fstream>
#include <string>

namespace tarvelo::tools::testing {

inline void write_stand_in_viewer(const std::filesystem::path& folder,
                                  const std::filesystem::path& settings) {
  const std::filesystem::path program = folder / "tarvelo_viewer";
  std::ofstream(program) << R"(#!/usr/bin/env python3
import os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
fds = []
for name in sorted(os.listdir('/proc/self/fd'), key=int):
    try:
        fds.append(name + '=' + os.readlink('/proc/self/fd/' + name))
    except OSError:
        pass
with open(os.path.join(here, 'record.txt'), 'w') as record:
    record.write('\x1f'.join(sys.argv) + '\n' + '\n'.join(fds) + '\n')
with open(os.path.join(here, 'starts.txt'), 'a') as starts:
    starts.write('start\n')
code = 0
for line in open(os.path.join(here, 'script.txt')).read().split('\n'):
    word, _, rest = line.partition(' ')
    if word == 'print':
        sys.stdout.write(rest + '\n'); sys.stdout.flush()
    elif word == 'part':
        sys.stdout.write(rest); sys.stdout.flush()
    elif word == 'wait':
        while not os.path.exists(os.path.join(here, rest)):
            time.sleep(0.02)
    elif word == 'situation':
        folder = os.path.join(')" +
                                settings.string() + R"(', 'situations', 'Demo')
        os.makedirs(folder, exist_ok=True)
        open(os.path.join(folder, rest + '.situation'), 'w').close()
    elif word == 'setting':
        # As the simulator's settings window saves a key: the file rewritten whole.
        key = rest.partition('=')[0]
        path = os.path.join(')" +
                                settings.string() + R"(', 'viewer_state.ini')
        kept = [l for l in open(path).read().split('\n') if l and l.partition('=')[0].strip() != key]
        open(path, 'w').write('\n'.join(kept + [rest]) + '\n')
    elif word == 'exit':
        code = int(rest)
        break
sys.exit(code)
)";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

}  // namespace tarvelo::tools::testing
