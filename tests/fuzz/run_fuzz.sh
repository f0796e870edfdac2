#!/usr/bin/env bash
# Builds the reply-reader fuzz target with clang straight from the few sources it needs and
# runs it for a while on a copy of the seed corpus.
# Usage: run_fuzz.sh SOURCE_DIR BUILD_DIR [SECONDS]
# Exit 77 (skipped) when no clang is installed.
set -euo pipefail
src=$1
out=$2
seconds=${3:-60}

cxx=""
for c in clang++ clang++-14; do
  if command -v "$c" >/dev/null 2>&1; then cxx=$c; break; fi
done
if [ -z "$cxx" ]; then
  echo "clang++ not found: fuzz run skipped"
  exit 77
fi

mkdir -p "$out"
bin="$out/fuzz_xml_reply"
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$src/src/core" \
  "$src/tests/fuzz/FuzzXmlReply.cpp" \
  "$src/src/core/service/XmlReply.cpp" \
  "$src/src/core/service/ServiceConventions.cpp" \
  "$src/src/core/platform/TextCodec.cpp" \
  -o "$bin"

# Work on a copy: the seeds in the tree stay small and unchanged.
work="$out/fuzz_corpus"
mkdir -p "$work"
cp -f "$src"/tests/fuzz/corpus/* "$work"/
"$bin" "$work" -dict="$src/tests/fuzz/xml.dict" -max_total_time="$seconds" -max_len=4096 \
  -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix="$out/fuzz-"
