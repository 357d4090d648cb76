#!/usr/bin/env python3
"""Writes the benchmark corpus to bench/corpus/ (not committed; see .gitignore).

Every file is generated from a fixed seed, so a corpus made on one machine is
byte for byte the corpus made on another. Each file is 5 to 20 MB and stresses
one shape of YAML:

  records.yaml       a block sequence of 95k records (mappings with nested
                     mappings, short flow sequences, mixed scalar types)
  config_multi.yaml  many documents of deeply nested configuration mappings
  text_blocks.yaml   long literal and folded block scalars
  flow_json.yaml     JSON-like flow collections with double-quoted keys
  numbers.yaml       long sequences of integers and floats

Usage: python3 bench/gen_corpus.py [--out DIR] [--scale FACTOR]
"""
import argparse
import os
import random

WORDS = (
    "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
    "omicron pi rho sigma tau upsilon phi chi psi omega river stone cloud field "
    "engine vector matrix quorum harbor lantern meadow signal thunder velvet "
    "cedar falcon marble nickel orchard prism quartz saddle timber walnut"
).split()


def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def name(rng):
    return rng.choice(WORDS).capitalize() + " " + rng.choice(WORDS).capitalize()


def records(rng, scale):
    out = []
    for i in range(int(95000 * scale)):
        out.append("- id: %d\n" % i)
        out.append("  name: %s\n" % name(rng))
        out.append("  email: %s.%d@example.org\n" % (rng.choice(WORDS), i))
        out.append("  active: %s\n" % rng.choice(["true", "false"]))
        out.append("  score: %.3f\n" % rng.uniform(0, 1000))
        out.append("  tags: [%s]\n" % ", ".join(rng.sample(WORDS, rng.randint(1, 4))))
        out.append("  address:\n")
        out.append("    street: '%d %s street'\n" % (rng.randint(1, 9999), rng.choice(WORDS)))
        out.append("    city: %s\n" % rng.choice(WORDS).capitalize())
        out.append("    zip: \"%05d\"\n" % rng.randint(0, 99999))
        if rng.random() < 0.3:
            out.append("  note: ~\n")
    return "".join(out)


def config_section(rng, depth, indent, out):
    for _ in range(rng.randint(2, 5)):
        key = "%s_%d" % (rng.choice(WORDS), rng.randint(0, 99))
        pad = "  " * indent
        if depth > 0 and rng.random() < 0.6:
            out.append("%s%s:\n" % (pad, key))
            config_section(rng, depth - 1, indent + 1, out)
        elif rng.random() < 0.2:
            out.append("%s%s:\n" % (pad, key))
            for _ in range(rng.randint(1, 4)):
                out.append("%s  - %s\n" % (pad, words(rng, rng.randint(1, 3))))
        else:
            value = rng.choice([
                str(rng.randint(-1000, 100000)),
                "%.2f" % rng.uniform(-10, 10),
                rng.choice(["true", "false", "null"]),
                words(rng, rng.randint(1, 5)),
                "\"%s\"" % words(rng, 2),
                "0x%X" % rng.randint(0, 0xFFFFFF),
            ])
            out.append("%s%s: %s\n" % (pad, key, value))


def config_multi(rng, scale):
    out = []
    for i in range(int(1500 * scale)):
        out.append("--- # document %d\n" % i)
        out.append("service: %s-%d\n" % (rng.choice(WORDS), i))
        out.append("settings:\n")
        config_section(rng, 5, 1, out)
    return "".join(out)


def text_blocks(rng, scale):
    out = []
    for i in range(int(5600 * scale)):
        style = "|" if i % 2 == 0 else ">"
        out.append("section_%d: %s\n" % (i, style))
        for line_number in range(rng.randint(10, 40)):
            line = words(rng, rng.randint(4, 14))
            if style == "|" and line_number > 0 and rng.random() < 0.2:
                # More indented than the first line, which sets the indentation.
                line = "  " + line
            out.append("  %s\n" % line)
            if rng.random() < 0.1:
                out.append("\n")
    return "".join(out)


def flow_json(rng, scale):
    out = ["[\n"]
    count = int(60000 * scale)
    for i in range(count):
        values = ", ".join("%.4g" % rng.uniform(-1e6, 1e6) for _ in range(rng.randint(2, 8)))
        item = ('  {"id": %d, "name": "%s", "ok": %s, "ratio": %.6f, "values": [%s], '
                '"meta": {"owner": "%s", "level": %d}}') % (
            i, name(rng), rng.choice(["true", "false"]), rng.random(), values,
            rng.choice(WORDS), rng.randint(0, 9))
        out.append(item + (",\n" if i + 1 < count else "\n"))
    out.append("]\n")
    return "".join(out)


def numbers(rng, scale):
    out = ["integers:\n"]
    for _ in range(int(500000 * scale)):
        out.append("  - %d\n" % rng.randint(-10**12, 10**12))
    out.append("floats:\n")
    for _ in range(int(300000 * scale)):
        out.append("  - %r\n" % rng.uniform(-1e9, 1e9))
    out.append("rows:\n")
    for _ in range(int(20000 * scale)):
        out.append("  - [%s]\n" % ", ".join(str(rng.randint(0, 65535)) for _ in range(12)))
    return "".join(out)


CORPUS = [
    ("records.yaml", records, 1),
    ("config_multi.yaml", config_multi, 2),
    ("text_blocks.yaml", text_blocks, 3),
    ("flow_json.yaml", flow_json, 4),
    ("numbers.yaml", numbers, 5),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "corpus"))
    parser.add_argument("--scale", type=float, default=1.0,
                        help="multiplies the size of every file (default 1)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for file_name, generate, seed in CORPUS:
        text = generate(random.Random(seed), args.scale)
        path = os.path.join(args.out, file_name)
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
        print("%-18s %6.1f MB" % (file_name, len(text.encode("utf-8")) / 1e6))


if __name__ == "__main__":
    main()
