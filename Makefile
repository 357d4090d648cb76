# Developer commands. `make demo` and `make test` work on a fresh Debian 12
# machine: run as root, they install what is missing first (tools/install-deps.sh).
#
#   make demo         read inst/extdata/config.yaml, show it, write it back
#   make test         native tests (GoogleTest) and the testthat suite
#   make check        R CMD build + R CMD check --no-manual; fails on ERROR or WARNING
#   make gctorture    the argument tests under gctorture(TRUE)
#   make format       clang-format every C and C++ file
#   make makevars     regenerate src/Makevars after adding native files
R ?= R
RSCRIPT ?= Rscript
BUILD ?= build
JOBS ?= 2

.PHONY: deps install demo test r-test native-test yaml-events format check makevars gctorture

deps:
	sh tools/install-deps.sh

makevars:
	sh tools/update-makevars.sh

# Without write access to R's first library (not root), the user library is
# made so that R puts it first.
install: deps makevars
	@$(RSCRIPT) -e 'if (file.access(.libPaths()[1], 2) != 0) dir.create(Sys.getenv("R_LIBS_USER"), recursive = TRUE, showWarnings = FALSE)'
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --preclean --no-multiarch .

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

yaml-events: $(BUILD)/Makefile
	cmake --build $(BUILD) --target yaml-events -j$(JOBS)

native-test: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ./native_tests

# The tests run against the installed package (no pkgload needed).
TESTTHAT = testthat::test_dir("tests/testthat", package = "quorvel", \
  load_package = "installed", reporter = "summary", stop_on_failure = TRUE)

r-test: install
	$(RSCRIPT) --vanilla -e '$(TESTTHAT)'

gctorture: install
	QUORVEL_GCTORTURE=1 $(RSCRIPT) --vanilla -e 'testthat::test_file("tests/testthat/test-arguments.R", package = "quorvel", load_package = "installed", reporter = "summary", stop_on_failure = TRUE)'

test: native-test r-test

demo: install
	$(RSCRIPT) --vanilla tools/demo.R

format:
	@command -v clang-format >/dev/null || { echo "clang-format is missing (apt-get install clang-format)" >&2; exit 1; }
	find src tests/native tools $(wildcard bench fuzz) \
	  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) -print \
	  | xargs clang-format -i

check: deps makevars
	rm -rf $(BUILD)/check && mkdir -p $(BUILD)/check
	cd $(BUILD)/check && $(R) CMD build --no-manual "$(CURDIR)" && \
	  MAKEFLAGS=-j$(JOBS) _R_CHECK_FORCE_SUGGESTS_=false $(R) CMD check --no-manual quorvel_*.tar.gz
	@if grep -E '^Status:.*(ERROR|WARNING)' $(BUILD)/check/quorvel.Rcheck/00check.log; then \
	  echo "R CMD check reported an ERROR or WARNING" >&2; exit 1; fi
