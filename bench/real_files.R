# The four real-looking configuration files of 30 to 120 KB that the reading
# and target benchmarks time (a kubectl list, a CI workflow, an OpenAPI
# description, an Ansible playbook), seeded. Sourced with `work_dir` set: the
# files are written there and `real_files` names their paths.


pick <- function(x) x[[sample.int(length(x), 1)]]
words <- c("alpha", "beta", "gamma", "delta", "orders", "billing", "search", "users",
           "gateway", "worker", "cache", "ledger", "audit", "reports", "metrics", "auth")

kubectl_list <- function() {
  set.seed(11)
  out <- c("apiVersion: v1", "kind: List", "metadata:", "  resourceVersion: \"\"", "items:")
  for (i in seq_len(60)) {
    app <- paste0(pick(words), "-", pick(words))
    out <- c(out,
      "- apiVersion: apps/v1", "  kind: Deployment", "  metadata:",
      "    annotations:",
      sprintf("      deployment.kubernetes.io/revision: \"%d\"", sample.int(40, 1)),
      sprintf("      kubectl.kubernetes.io/last-applied-configuration: '{\"kind\":\"Deployment\",\"name\":\"%s\"}'", app),
      sprintf("    creationTimestamp: \"2024-0%d-1%dT10:2%d:00Z\"", sample.int(9, 1), sample.int(9, 1), sample.int(9, 1)),
      "    labels:", sprintf("      app: %s", app), sprintf("      tier: %s", pick(c("frontend", "backend", "batch"))),
      sprintf("    name: %s", app), "    namespace: production",
      "  spec:", sprintf("    replicas: %d", sample.int(6, 1)), "    selector:", "      matchLabels:",
      sprintf("        app: %s", app), "    template:", "      metadata:", "        labels:",
      sprintf("          app: %s", app), "      spec:", "        containers:",
      sprintf("        - name: %s", app),
      sprintf("          image: registry.example.com/%s:1.%d.%d", app, sample.int(20, 1), sample.int(9, 1)),
      "          imagePullPolicy: IfNotPresent", "          ports:",
      sprintf("          - containerPort: %d", pick(c(8080L, 9090L, 3000L))), "            protocol: TCP",
      "          env:")
    for (j in seq_len(sample(3:8, 1))) {
      out <- c(out, sprintf("          - name: %s_%s", toupper(pick(words)), toupper(pick(words))),
               sprintf("            value: \"%s\"", pick(c("true", "false", "30s", "info", "1024", app))))
    }
    out <- c(out, "          resources:", "            limits:",
      sprintf("              cpu: %dm", 100 * sample.int(10, 1)),
      sprintf("              memory: %dMi", 128 * sample.int(8, 1)),
      "            requests:", "              cpu: 100m", "              memory: 128Mi",
      "          readinessProbe:", "            httpGet:", "              path: /healthz",
      "              port: 8080", "            initialDelaySeconds: 5", "            periodSeconds: 10",
      "        restartPolicy: Always", "        terminationGracePeriodSeconds: 30",
      "  status:", sprintf("    availableReplicas: %d", sample.int(6, 1)), "    conditions:",
      "    - type: Available", "      status: \"True\"", "      reason: MinimumReplicasAvailable")
  }
  out
}

ci_workflow <- function() {
  set.seed(12)
  out <- c("name: CI", "on:", "  push:", "    branches: [main, 'release/**']", "  pull_request:",
           "    types: [opened, synchronize, reopened]", "env:", "  R_KEEP_PKG_SOURCE: yes",
           "  CARGO_TERM_COLOR: always", "jobs:")
  for (i in seq_len(24)) {
    job <- paste0(pick(words), "-", i)
    out <- c(out, sprintf("  %s:", job), sprintf("    name: ${{ matrix.os }} (%s)", job),
             "    runs-on: ${{ matrix.os }}", "    timeout-minutes: 30", "    strategy:",
             "      fail-fast: false", "      matrix:", "        os: [ubuntu-latest, macos-latest, windows-latest]",
             "        r: ['4.2', '4.3', release, devel]", "        include:",
             "          - os: ubuntu-latest", "            coverage: true", "    steps:",
             "      - uses: actions/checkout@v4", "        with:", "          fetch-depth: 0",
             "      - uses: r-lib/actions/setup-r@v2", "        with:", "          r-version: ${{ matrix.r }}",
             "          use-public-rspm: true")
    for (j in seq_len(sample(2:4, 1))) {
      out <- c(out, sprintf("      - name: Step %d of %s", j, job),
               "        if: ${{ matrix.coverage }}", "        shell: bash", "        run: |")
      for (k in seq_len(sample(3:7, 1))) {
        out <- c(out, sprintf("          %s --%s=%d %s", pick(c("Rscript -e", "make", "cmake --build build", "echo")),
                              pick(words), sample.int(99, 1), pick(words)))
      }
    }
  }
  out
}

openapi <- function() {
  set.seed(13)
  out <- c("openapi: 3.0.3", "info:", "  title: Example Platform API", "  version: 2.14.0",
           "  description: >", "    The public API of the example platform. Every endpoint",
           "    answers in JSON and is rate limited per token.", "servers:",
           "  - url: https://api.example.com/v2", "paths:")
  for (i in seq_len(100)) {
    resource <- paste0(pick(words), i)
    out <- c(out, sprintf("  /%s/{id}:", resource), "    parameters:", "      - name: id", "        in: path",
             "        required: true", "        schema:", "          type: string", "          format: uuid",
             "    get:", sprintf("      operationId: get%s", resource), sprintf("      summary: Fetch one %s", resource),
             "      description: >", sprintf("        Returns the %s with the given id, with its %s and %s.", resource, pick(words), pick(words)),
             "        Deleted records are not returned.",
             sprintf("      tags: [%s, %s]", pick(words), pick(words)), "      responses:",
             "        '200':", "          description: The record.", "          content:",
             "            application/json:", "              schema:",
             sprintf("                $ref: '#/components/schemas/%s'", resource),
             "        '404':", "          $ref: '#/components/responses/NotFound'",
             "    delete:", sprintf("      operationId: delete%s", resource), "      responses:",
             "        '204':", "          description: Deleted.")
  }
  out <- c(out, "components:", "  schemas:")
  for (i in seq_len(100)) {
    out <- c(out, sprintf("    %s%d:", pick(words), i), "      type: object", "      required: [id, created]",
             "      properties:", "        id:", "          type: string", "          format: uuid",
             "        created:", "          type: string", "          format: date-time",
             "        count:", "          type: integer", sprintf("          minimum: %d", sample.int(5, 1) - 1),
             sprintf("          maximum: %d", sample.int(10000, 1)), "        ratio:", "          type: number",
             sprintf("          example: %.3f", runif(1)), "        active:", "          type: boolean",
             "          default: true", "          nullable: false")
  }
  out
}

ansible_playbook <- function() {
  set.seed(14)
  out <- character(0)
  for (i in seq_len(12)) {
    out <- c(out, sprintf("- name: Configure %s hosts", pick(words)), sprintf("  hosts: %s", pick(words)),
             "  become: true", "  vars:", sprintf("    app_port: %d", 8000 + i), "    app_user: deploy",
             "    packages: [nginx, git, python3-pip, 'postgresql-client']", "  tasks:")
    for (j in seq_len(sample(6:12, 1))) {
      out <- c(out, sprintf("    - name: Ensure %s %s is present", pick(words), pick(words)),
               sprintf("      ansible.builtin.%s:", pick(c("apt", "template", "copy", "service"))),
               sprintf("        name: \"{{ item }}\""), "        state: present",
               sprintf("        dest: /etc/%s/%s.conf", pick(words), pick(words)), "        mode: '0644'",
               "      loop: \"{{ packages }}\"", sprintf("      when: ansible_os_family == \"Debian\" and app_port > %d", 1000 + j),
               "      notify: [restart app]", "      tags: [setup, config]")
    }
    out <- c(out, "  handlers:", "    - name: restart app", "      ansible.builtin.service:",
             "        name: app", "        state: restarted")
  }
  out
}

write_lines_utf8 <- function(lines, path) {
  writeBin(charToRaw(enc2utf8(paste0(paste(lines, collapse = "\n"), "\n"))), path)
  path
}

real_files <- c(
  kubectl_list = write_lines_utf8(kubectl_list(), file.path(work_dir, "kubectl_list.yaml")),
  ci_workflow = write_lines_utf8(ci_workflow(), file.path(work_dir, "ci_workflow.yaml")),
  openapi = write_lines_utf8(openapi(), file.path(work_dir, "openapi.yaml")),
  ansible = write_lines_utf8(ansible_playbook(), file.path(work_dir, "ansible_playbook.yaml"))
)
