#!/bin/sh
# Builds the seed corpora of the fuzz targets (gitignored): the inputs of the
# YAML test suite selection and our own YAML fixtures for the two text targets,
# and the same files read as choice bytes for the tree target.
#
#   sh fuzz/make-corpus.sh [path to the yaml-test-suite folder]
set -e
cd "$(dirname "$0")/.."
suite=${1:-tests/yaml-test-suite}
for target in load_dump load_emit tree_emit; do
  mkdir -p "fuzz/corpus-$target"
done
count=0
for file in "$suite"/*/in.yaml "$suite"/*/*/in.yaml inst/extdata/*.yaml bench/corpus/*.yaml \
            tests/native/regression-inputs/load_dump/* tests/native/regression-inputs/load_emit/*; do
  [ -f "$file" ] || continue
  # Large benchmark files are cut to the fuzz targets' input limit.
  name=$(printf '%s' "$file" | tr '/' '_')
  for target in load_dump load_emit tree_emit; do
    head -c 65536 "$file" > "fuzz/corpus-$target/$name"
  done
  count=$((count + 1))
done
for file in tests/native/regression-inputs/tree_emit/*; do
  [ -f "$file" ] && cp "$file" fuzz/corpus-tree_emit/
done
echo "seeded $count files into fuzz/corpus-*"
