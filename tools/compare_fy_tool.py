#!/usr/bin/env python3
"""Lists where our event printer and libfyaml's fy-tool disagree on mutated
inputs of the YAML test suite.

A development aid only: fy-tool (Debian libfyaml-utils) is a second opinion,
never the judge and never a dependency of the package. Each disagreement is
decided by the YAML 1.2.2 grammar, never by majority; expect many where
fy-tool is the one in error (it accepts undefined aliases, bare documents
after directives without "---", ":x" after a key in flow context, and more).

Each input is a suite test's in.yaml with one small change at a random place
(a byte deleted, a byte swapped with the next, or an indicator, white space,
line break, document marker or byte order mark inserted). Both programs read
it; the outcomes compare as the events both print (the whole stream) or as
"rejected" where one exits with an error.

    make yaml-events
    python3 tools/compare_fy_tool.py --count 3000 --seed 1 --out build/fy-compare

prints one count per kind of disagreement and writes each disagreeing input
with both outputs to the output folder (kind-NNNN.yaml and kind-NNNN.txt).
"""

import argparse
import os
import random
import shutil
import subprocess
import sys

INSERTS = [b" ", b"\t", b"\n", b"-", b"- ", b":", b": ", b"?", b"? ", b"#", b" #", b"|", b">",
           b"'", b'"', b"[", b"]", b"{", b"}", b",", b"!", b"&a ", b"*a", b"%", b"---\n",
           b"...\n", b"\xef\xbb\xbf", b"\\", b"  ", b"\r\n"]


def suite_inputs(suite):
    for root, _dirs, files in sorted(os.walk(suite)):
        if "in.yaml" in files:
            with open(os.path.join(root, "in.yaml"), "rb") as f:
                yield os.path.relpath(root, suite), f.read()


def mutate(text, rng):
    if not text:
        return rng.choice(INSERTS)
    at = rng.randrange(len(text))
    kind = rng.randrange(4)
    if kind == 0:
        return text[:at] + text[at + 1:]
    if kind == 1 and at + 1 < len(text):
        return text[:at] + text[at + 1:at + 2] + text[at:at + 1] + text[at + 2:]
    return text[:at] + rng.choice(INSERTS) + text[at:]


def run(command, text):
    """The printed events, or None when the program rejects the text."""
    try:
        done = subprocess.run(command, input=text, capture_output=True, timeout=10)
    except subprocess.TimeoutExpired:
        return "(timeout)"
    if done.returncode != 0:
        return None
    return done.stdout.decode("utf-8", "backslashreplace").strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--suite", default="../shared/yaml-test-suite")
    parser.add_argument("--events", default="build/yaml-events")
    parser.add_argument("--fy-tool", default="fy-tool")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default="build/fy-compare")
    args = parser.parse_args()
    if shutil.which(args.fy_tool) is None:
        sys.exit("fy-tool is missing (apt-get install libfyaml-utils)")
    if not os.access(args.events, os.X_OK):
        sys.exit(f"{args.events} is missing (make yaml-events)")

    inputs = list(suite_inputs(args.suite))
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    counts = {}
    seen = set()
    for _ in range(args.count):
        name, original = rng.choice(inputs)
        text = mutate(original, rng)
        if text in seen:
            continue
        seen.add(text)
        ours = run([args.events], text)
        theirs = run([args.fy_tool, "--testsuite", "-"], text)
        if ours == theirs:
            continue
        if ours is None:
            kind = "we-reject"
        elif theirs is None:
            kind = "fy-rejects"
        else:
            kind = "events-differ"
        number = counts.get(kind, 0) + 1
        counts[kind] = number
        stem = os.path.join(args.out, f"{kind}-{number:04d}")
        with open(stem + ".yaml", "wb") as f:
            f.write(text)
        with open(stem + ".txt", "w") as f:
            f.write(f"from {name}\n--- ours\n{ours or 'rejected'}\n--- fy-tool\n{theirs or 'rejected'}\n")
    print(f"{len(seen)} inputs")
    for kind in sorted(counts):
        print(f"{kind}: {counts[kind]}")
    print(f"inputs and outputs in {args.out}")


if __name__ == "__main__":
    main()
