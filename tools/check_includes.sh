#!/usr/bin/env bash
# Compiles every source of the core, the CLI and the tools on its own, without the window and
# without writing anything (-fsyntax-only): each library under src/ is built as one unity file,
# which hides an include a source is missing when another source of the library makes up for
# it, and the tools are not built by ./test at all. The sources of the tests and the fuzz
# targets are left out: no unity build joins them, so the main and the sanitized builds already
# compile each of them on its own. Configures build-includes with the unity build off for the
# commands, and runs them there, as many at once as there are processors. Prints each source
# that fails with what the compiler said; exits 1 when one does.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-includes
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_GUI=OFF \
    -DTAVREL_TESTS=ON -DTAVREL_UNITY_BUILD=OFF >/dev/null

python3 - "$build/compile_commands.json" "$(nproc)" <<'EOF'
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# Only what no other build compiles alone: the libraries of src/ and the tools.
root = os.getcwd()
commands = [entry for entry in json.load(open(sys.argv[1]))
            if os.path.relpath(entry["file"], root).split(os.sep)[0] in ("src", "tools")]
jobs = int(sys.argv[2])


def check(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        # No object and no dependency file: only what the compiler says of the source.
        if arg in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
            continue
        if arg in ("-MD", "-MMD"):
            continue
        kept.append(arg)
    done = subprocess.run(kept + ["-fsyntax-only"], cwd=entry["directory"],
                          capture_output=True, text=True)
    return entry["file"], done.returncode, done.stderr


failed = 0
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for source, code, said in pool.map(check, commands):
        if code != 0:
            failed += 1
            print(f"{source}: does not compile on its own\n{said}", end="")
print(f"{len(commands) - failed} of {len(commands)} sources compile on their own")
sys.exit(1 if failed else 0)
EOF
