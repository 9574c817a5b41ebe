#!/usr/bin/env bash
# Start-up time (median of 5) and whole process-tree memory of build/tidex
# beside its floor (build/tidex-startup-floor: a bare web view with the same
# engine environment and a static page), under Xvfb (pass --offscreen for
# Qt's offscreen platform). Needs a built program (make) and the e2e test's
# npm packages (tests/e2e, npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -d tests/e2e/node_modules ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund)
fi
exec node scripts/bench-startup.mjs "${TIDEX:-build/tidex}" "$@"
