#!/bin/bash
# Runs a 32-bit Windows program under Wine with the build tree's own prefix
# and a UTF-8 locale (scripts/wine-env.sh). Used as the cross build's test
# emulator and by the standin-host wrapper.
set -e
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
exec wine "$@"
