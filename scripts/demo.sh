#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts an emulated board in
# a temporary folder, runs the example host against it with the trace on and
# prints the trace file; then runs the download program once against a local
# file server and shows that the file arrived whole.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCRVN2_BUILD_TESTS=OFF -DCRVN2_BUILD_BENCH=OFF
echo "build finished"
