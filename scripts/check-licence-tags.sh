#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a source file lacks the licence tag in its first two lines (the second where the
# first is a #! line), naming each such file.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
while IFS= read -r -d '' file; do
  if ! head -n 2 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "check-licence-tags: $file has no \"SPDX-License-Identifier: MIT\" in its first lines" >&2
    status=1
  fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.cmake' '*.h.in' '*.sh' '*.py' '*.rc' '*.nsi' '*.nsh' \
                              'CMakeLists.txt' '*/CMakeLists.txt' '.ci/run' '*.bash' '*/NSIS.template.in')
exit $status
