#!/usr/bin/env bash
# The page's preview dialogs on a Desktop grown from 10 to 150,000 files, in
# build/tidex offscreen (see scripts/bench-page.mjs for what it prints; pass
# --compare-lite to measure V8's lite mode, --rounds N for the openings per
# preview). Needs a built program (make) and the e2e test's npm packages
# (tests/e2e, npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -d tests/e2e/node_modules ]; then
  (cd tests/e2e && npm ci --no-audit --no-fund)
fi
exec node scripts/bench-page.mjs "${TIDEX:-build/tidex}" "$@"
