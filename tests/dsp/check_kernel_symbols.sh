#!/bin/sh
# The AVX2 kernel's object may define one external symbol, its entry point. Anything else (an
# inline function or template instantiated there) could be picked by the linker for SSE2 callers
# and fault on a CPU without AVX2 before the check has run.
#   check_kernel_symbols.sh NM OBJECT...
nm="$1"; shift
for obj in "$@"; do
  case "$obj" in *AmpKernelAvx2*) ;; *) continue ;; esac
  extra=$("$nm" -C --defined-only "$obj" | awk '$2 ~ /^[A-Z]$/ && $2 != "N"' | grep -v ' RunAmpBlockAvx2(')
  if [ -n "$extra" ]; then
    echo "$obj defines more than its entry point:"; echo "$extra"; exit 1
  fi
  echo "$obj: only RunAmpBlockAvx2"; exit 0
done
echo "no AVX2 kernel object given"; exit 1
