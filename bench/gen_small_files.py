#!/usr/bin/env python3
"""Writes small real-world-like YAML files (30-120 KB) to bench/small/.

The corpus of gen_corpus.py is large and regular; these files are the size
and shape of what a package reads most often: an API description, a command
line's schema and tables of flags, with comments, quoted and block scalars,
flow collections, anchors, aliases and tags. Seeded, so every run writes the
same bytes.

    python3 bench/gen_small_files.py            # bench/small/*.yaml
    python3 bench/gen_small_files.py --out DIR
"""
import argparse
import os
import random

WORDS = (
    "account address agent alert archive audit backup batch billing bucket cache "
    "catalog channel check client cluster commit config connector contact credit "
    "dataset device domain draft event export feature file filter group health "
    "image index invoice job key label ledger limit list log member message metric "
    "module node note order owner package page payment plan policy pool profile "
    "project queue quota record region release report request role rule schedule "
    "scope secret segment service session share snapshot source stage status "
    "stream subnet task team template tenant token topic trace user volume webhook"
).split()
VERBS = "create list get update delete patch search export import sync".split()


def sentence(rng, low=6, high=16):
    words = [rng.choice(WORDS) for _ in range(rng.randint(low, high))]
    words[0] = words[0].capitalize()
    return " ".join(words) + "."


def paragraph(rng, sentences):
    return " ".join(sentence(rng) for _ in range(sentences))


def openapi(rng, target):
    out = [
        "# Generated API description (bench fixture)",
        'openapi: "3.0.3"',
        "info:",
        "  title: Example Platform API",
        '  version: "2.14.0"',
        "  description: |",
    ]
    for _ in range(4):
        out.append("    " + paragraph(rng, 2))
    out += [
        "  contact: {name: API Team, email: api@example.org}",
        "servers:",
        "  - url: https://api.example.org/v2",
        "    description: production",
        "  - url: https://staging.example.org/v2",
        "    description: staging",
        "tags:",
    ]
    for word in WORDS[:20]:
        out.append(f"  - name: {word}")
        out.append(f"    description: {sentence(rng)}")
    out.append("paths:")
    schemas = []
    while sum(len(line) + 1 for line in out) < target * 0.8:
        resource = rng.choice(WORDS)
        sub = rng.choice(WORDS)
        path = f"/{resource}s/{{{resource}_id}}/{sub}s"
        out.append(f"  {path}:")
        for verb in rng.sample(["get", "post", "put", "delete"], rng.randint(1, 3)):
            schema = f"{resource.capitalize()}{sub.capitalize()}"
            schemas.append(schema)
            out += [
                f"    {verb}:",
                f"      operationId: {verb}{schema}",
                f"      summary: {sentence(rng, 3, 8)}",
                "      description: >-",
                f"        {sentence(rng)}",
                f"        {sentence(rng)}",
                f"      tags: [{resource}]",
                "      parameters:",
                f"        - name: {resource}_id",
                "          in: path",
                "          required: true",
                "          schema: {type: string, format: uuid}",
                "        - name: limit",
                "          in: query",
                f"          schema: {{type: integer, minimum: 1, maximum: {rng.choice([50, 100, 500])}, default: 20}}",
                "      responses:",
                "        '200':",
                "          description: OK",
                "          content:",
                "            application/json:",
                f"              schema: {{$ref: '#/components/schemas/{schema}'}}",
                "        '404': {description: Not found}  # no such resource",
            ]
    out += ["components:", "  schemas:"]
    for schema in sorted(set(schemas)):
        out += [f"    {schema}:", "      type: object", "      required: [id, created_at]",
                "      properties:"]
        for _ in range(rng.randint(3, 7)):
            field = rng.choice(WORDS) + "_" + rng.choice(WORDS)
            kind = rng.choice(["string", "integer", "boolean", "number"])
            out.append(f"        {field}:")
            out.append(f"          type: {kind}")
            out.append(f'          description: "{sentence(rng, 3, 9)}"')
            if kind == "string" and rng.random() < 0.3:
                out.append(f"          enum: [{', '.join(rng.sample(WORDS, 4))}]")
        if sum(len(line) + 1 for line in out) > target:
            break
    return "\n".join(out) + "\n"


def command_schema(rng, target):
    out = [
        "# Command line schema of a made-up tool (bench fixture)",
        "%YAML 1.2",
        "---",
        "name: platformctl",
        "version: 4.2.1",
        "defaults: &defaults",
        "  output: table",
        "  timeout: 30s",
        "  retries: 3",
        "commands:",
    ]
    while sum(len(line) + 1 for line in out) < target:
        group = rng.choice(WORDS)
        out.append(f"  - name: {group}")
        out.append(f"    help: {sentence(rng, 4, 10)}")
        out.append("    subcommands:")
        for verb in rng.sample(VERBS, rng.randint(2, 5)):
            out += [
                f"      - name: {verb}",
                f"        usage: \"platformctl {group} {verb} [flags] <{group}>\"",
                "        help: |",
                f"          {sentence(rng)}",
                f"          {sentence(rng)}",
                "",
                f"          Example: platformctl {group} {verb} --output json",
                "        settings: *defaults",
                "        args:",
            ]
            for _ in range(rng.randint(1, 4)):
                arg = rng.choice(WORDS)
                out.append(f"          - {{name: {arg}, required: {rng.choice(['true', 'false'])}, "
                           f"type: {rng.choice(['string', 'int', 'path', 'duration'])}}}")
            if rng.random() < 0.4:
                out.append(f"        since: !version '{rng.randint(1, 4)}.{rng.randint(0, 20)}'")
            if rng.random() < 0.3:
                out.append("        # deprecated aliases, kept for old scripts")
                out.append(f"        aliases: [{verb[:2]}, {verb[:3]}]")
    return "\n".join(out) + "\n"


def flag_table(rng, target):
    out = ["# Feature flags by environment (bench fixture)", "flags:"]
    n = 0
    while sum(len(line) + 1 for line in out) < target:
        n += 1
        name = f"{rng.choice(WORDS)}_{rng.choice(WORDS)}_{n}"
        out.append(f"  {name}:")
        out.append(f"    owner: '{rng.choice(WORDS)}-team'")
        out.append(f"    enabled: {rng.choice(['true', 'false'])}")
        out.append(f"    rollout: {rng.choice([0, 5, 10, 25, 50, 100])}")
        out.append(f"    environments: {{dev: {rng.choice(['on', 'off'])}, "
                   f"staging: {rng.choice(['on', 'off'])}, prod: {rng.choice(['on', 'off'])}}}")
        if rng.random() < 0.5:
            out.append(f"    expires: {rng.randint(2027, 2029)}-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d}")
        if rng.random() < 0.3:
            out.append(f"    note: \"{sentence(rng, 4, 12)}\"  # see the runbook")
        if rng.random() < 0.2:
            out.append(f"    variants: [{', '.join(f'v{i}' for i in range(rng.randint(2, 5)))}]")
    return "\n".join(out) + "\n"


FILES = [
    ("openapi_small.yaml", openapi, 30_000),
    ("openapi.yaml", openapi, 110_000),
    ("command_schema.yaml", command_schema, 60_000),
    ("flags_small.yaml", flag_table, 30_000),
    ("flags.yaml", flag_table, 90_000),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "small"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for index, (name, make, target) in enumerate(FILES):
        text = make(random.Random(1000 + index), target)
        with open(os.path.join(args.out, name), "w") as handle:
            handle.write(text)
        print(f"{name}: {len(text)} bytes")


if __name__ == "__main__":
    main()
