#!/bin/sh
# What the 4-lane kernel's objects may contain:
# - one external symbol, the entry point. Anything else (an inline function or template
#   instantiated there) could be picked by the linker for SSE2 callers and fault on a CPU
#   without the instruction set before the check has run;
# - no FMA instruction, which would round a multiply and an add once instead of twice;
# - no 512-bit register, whose instructions lower the clock on some CPUs;
# - with "unaligned" given: no aligned vector move, since 64-bit MinGW code cannot realign the
#   stack for 32-byte spills.
#   check_kernel_objects.sh NM OBJDUMP aligned|unaligned ENTRY=OBJECT...
nm="$1" objdump="$2" moves="$3"; shift 3
[ $# -gt 0 ] || { echo "no kernel object given"; exit 1; }
for pair in "$@"; do
  entry="${pair%%=*}" obj="${pair#*=}"
  extra=$("$nm" -C --defined-only "$obj" | awk '$2 ~ /^[A-Z]$/ && $2 != "N"' | grep -v " $entry(")
  if [ -n "$extra" ]; then
    echo "$obj defines more than $entry:"; echo "$extra"; exit 1
  fi
  code=$("$objdump" -d --no-show-raw-insn "$obj")
  bad=$(printf '%s\n' "$code" | grep -E '\svfn?m(add|sub)|%zmm')
  if [ "$moves" = unaligned ]; then
    bad="$bad$(printf '%s\n' "$code" | grep -E '\svmov(apd|aps|dqa)')"
  fi
  if [ -n "$bad" ]; then
    echo "$obj has instructions it must not have:"; printf '%s\n' "$bad" | head -20; exit 1
  fi
  echo "$obj: only $entry, no FMA, no ZMM"
done
