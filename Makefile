# Developer commands. `make demo` and `make test` work on a fresh Debian 12
# machine: run as root, they install what is missing first (tools/install-deps.sh).
#
#   make demo         read inst/extdata/config.yaml, show it, write it back
#   make test         native tests (GoogleTest) and the testthat suite
#   make check        R CMD build + R CMD check --no-manual; fails on ERROR or WARNING
#   make gctorture    the test suite with its gctorture(TRUE) cases switched on
#   make format       clang-format every C and C++ file
#   make format-check fail when a C or C++ file differs from what `make format` makes of it
#   make portability  the portability builds below (README: "Portability builds")
#   make makevars     regenerate src/Makevars after adding native files
R ?= R
RSCRIPT ?= Rscript
BUILD ?= build
JOBS ?= 2

.PHONY: deps install demo test r-test native-test yaml-events format format-check check makevars gctorture

deps:
	sh tools/install-deps.sh

makevars:
	sh tools/update-makevars.sh

# Without write access to R's first library (not root), the user library is
# made so that R puts it first.
#
# R CMD INSTALL of a source tree installs the vignettes it finds built in
# inst/doc (not committed), so that vignette("yaml-1-2-in-r", package =
# "quorvel") is there. Building the vignette runs the installed package, so
# when the vignette or the package sources are newer than the built one, it is
# built after a first install and installed by a second (which only links the
# objects the first compiled). Without knitr, rmarkdown or pandoc the package
# is installed without it, and the reason is shown.
VIGNETTE = vignettes/yaml-1-2-in-r.Rmd
VIGNETTE_HTML = inst/doc/yaml-1-2-in-r.html
PACKAGE_SOURCES = DESCRIPTION NAMESPACE $(wildcard R/*.R) $(shell find src -name '*.[ch]' -o -name '*.[ch]pp')
install: deps makevars
	@$(RSCRIPT) -e 'if (file.access(.libPaths()[1], 2) != 0) dir.create(Sys.getenv("R_LIBS_USER"), recursive = TRUE, showWarnings = FALSE)'
	MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --preclean --no-multiarch .
	@if [ ! -f $(VIGNETTE_HTML) ] || [ -n "$$(find $(VIGNETTE) $(PACKAGE_SOURCES) -newer $(VIGNETTE_HTML) | head -1)" ]; then \
	  echo "building $(VIGNETTE) into inst/doc"; \
	  mkdir -p $(BUILD) inst/doc; \
	  if $(RSCRIPT) -e 'tools::buildVignette("$(VIGNETTE)", dir = "inst/doc", tangle = TRUE, clean = TRUE, quiet = TRUE)' \
	      > $(BUILD)/vignette.log 2>&1; then \
	    MAKEFLAGS=-j$(JOBS) $(R) CMD INSTALL --no-multiarch . ; \
	  else \
	    rm -f $(VIGNETTE_HTML); tail -5 $(BUILD)/vignette.log >&2; \
	    echo "the vignette was not built (see $(BUILD)/vignette.log); installed without it" >&2; \
	  fi; \
	fi

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

yaml-events: $(BUILD)/Makefile
	cmake --build $(BUILD) --target yaml-events -j$(JOBS)

native-test: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ./native_tests

# The tests run against the installed package (no pkgload needed); the last
# line counts the expectations ("testthat: N passed, N failed, N skipped").
TESTTHAT = results <- as.data.frame(testthat::test_dir("tests/testthat", package = "quorvel", \
  load_package = "installed", reporter = "summary", stop_on_failure = FALSE)); \
  failed <- sum(results$$failed) + sum(results$$error); \
  cat(sprintf("testthat: %d passed, %d failed, %d skipped\n", sum(results$$passed), failed, \
  sum(results$$skipped))); \
  if (failed > 0) quit(status = 1)

# NOT_CRAN=true runs the slow tests marked skip_on_cran() too.
r-test: install
	NOT_CRAN=true $(RSCRIPT) --vanilla -e '$(TESTTHAT)'

# The whole suite with the gctorture(TRUE) cases switched on.
gctorture: install
	NOT_CRAN=true QUORVEL_GCTORTURE=1 $(RSCRIPT) --vanilla -e '$(TESTTHAT)'

test: native-test r-test

demo: install
	$(RSCRIPT) --vanilla tools/demo.R

FORMATTED_FILES = find src tests/native tools $(wildcard bench fuzz) \
  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' \) -print
NEED_CLANG_FORMAT = @command -v clang-format >/dev/null || \
  { echo "clang-format is missing (apt-get install clang-format)" >&2; exit 1; }

format:
	$(NEED_CLANG_FORMAT)
	$(FORMATTED_FILES) | xargs clang-format -i

# Names every file that differs (`clang-format --dry-run FILE` shows how).
format-check:
	$(NEED_CLANG_FORMAT)
	@drift=$$($(FORMATTED_FILES) | LC_ALL=C sort | while read -r file; do \
	    clang-format "$$file" | cmp -s - "$$file" || echo "$$file"; done); \
	  if [ -n "$$drift" ]; then \
	    printf 'not formatted as .clang-format says (make format):\n%s\n' "$$drift" >&2; exit 1; fi

# R CMD build installs the package to build the vignette from the objects
# found under src/, and src/Makevars knows nothing of header dependencies: the
# objects of an earlier in-place build are removed first, so that no object
# compiled against an older header is linked in.
CLEAN_OBJECTS = find src -mindepth 2 \( -name '*.o' -o -name '*.so' \) -delete

check: deps makevars
	$(CLEAN_OBJECTS)
	rm -rf $(BUILD)/check && mkdir -p $(BUILD)/check
	cd $(BUILD)/check && $(R) CMD build --no-manual "$(CURDIR)" && \
	  MAKEFLAGS=-j$(JOBS) _R_CHECK_FORCE_SUGGESTS_=false $(R) CMD check --no-manual quorvel_*.tar.gz
	@if grep -E '^Status:.*(ERROR|WARNING)' $(BUILD)/check/quorvel.Rcheck/00check.log; then \
	  echo "R CMD check reported an ERROR or WARNING" >&2; exit 1; fi

# ---- Sanitizers, valgrind and fuzzing (README: "Sanitizers and fuzzing") -------
#   make fuzz-build      the libFuzzer targets of fuzz/ (clang, ASan + UBSan) in build-fuzz/
#   make fuzz-corpus     seed corpora fuzz/corpus-*/ from the YAML test suite and our fixtures
#   make fuzz-run        each target for FUZZ_SECONDS (default 300), one after the other
#   make asan-test       the testthat suite against the package built with ASan + UBSan
#   make valgrind-test   the testthat suite under valgrind memcheck
#   make check-cran      R CMD check --as-cran of the built tarball
#   make check-gct       R CMD check --use-gct with the tests of GCT_TESTS only
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_TARGETS ?= load_dump load_emit tree_emit
YAML_SUITE ?= tests/yaml-test-suite
FUZZ_FLAGS = -dict=fuzz/yaml.dict -timeout=10 -rss_limit_mb=2048 -max_len=4096

.PHONY: fuzz-build fuzz-corpus fuzz-run asan-test valgrind-test check-cran check-gct

fuzz-build:
	cmake -S . -B $(FUZZ_BUILD) -DQUORVEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target load_dump_fuzzer load_emit_fuzzer tree_emit_fuzzer

fuzz-corpus:
	sh fuzz/make-corpus.sh $(YAML_SUITE)

# Findings land in $(FUZZ_BUILD)/artifacts/<target>/; the last lines of each
# log give the executions for fuzz/README.md.
fuzz-run: fuzz-build
	@test -d fuzz/corpus-load_dump || sh fuzz/make-corpus.sh $(YAML_SUITE)
	for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/artifacts/$$target; \
	  nice -n 10 $(FUZZ_BUILD)/$${target}_fuzzer $(FUZZ_FLAGS) -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$target/ fuzz/corpus-$$target \
	    > $(FUZZ_BUILD)/$$target.log 2>&1 || { tail -40 $(FUZZ_BUILD)/$$target.log; exit 1; }; \
	  tail -2 $(FUZZ_BUILD)/$$target.log; \
	done

# TESTS, a regular expression, picks testthat files by name (all by default),
# e.g. make valgrind-test TESTS='parse|format'.
TESTS ?=
CHECKED_TESTTHAT = testthat::test_dir("tests/testthat", package = "quorvel", \
  load_package = "installed", reporter = "summary", stop_on_failure = TRUE, \
  filter = if (nzchar("$(TESTS)")) "$(TESTS)" else NULL)

# The package is built from a copy of its sources (so src/ keeps its ordinary
# objects) into a private library, once with sanitizers and once plainly. The
# sanitized library loads only with the runtime preloaded, hence no test load.
PKG_FILES = DESCRIPTION NAMESPACE LICENSE R src inst man tests
SANITIZE = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
define install_copy
	rm -rf $(1)/pkg $(1)/lib && mkdir -p $(1)/pkg $(1)/lib
	tar cf - $(PKG_FILES) | (cd $(1)/pkg && tar xf -)
	find $(1)/pkg/src \( -name '*.o' -o -name '*.so' \) -delete
	MAKEFLAGS=-j$(JOBS) $(2) $(R) CMD INSTALL --no-multiarch $(3) --library=$(1)/lib $(1)/pkg
endef

asan-test:
	mkdir -p build-asan-r
	printf 'CFLAGS += -g -O1 $(SANITIZE)\nCXXFLAGS += -g -O1 $(SANITIZE)\nCXX17FLAGS += -g -O1 $(SANITIZE)\nLDFLAGS += $(SANITIZE)\n' \
	  > build-asan-r/Makevars
	$(call install_copy,build-asan-r,R_MAKEVARS_USER=$(CURDIR)/build-asan-r/Makevars,--no-test-load)
	NOT_CRAN=true QUORVEL_SANITIZED=1 R_LIBS=$(CURDIR)/build-asan-r/lib LD_PRELOAD="$$(gcc -print-file-name=libasan.so) $$(gcc -print-file-name=libubsan.so)" \
	  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(RSCRIPT) --vanilla -e '$(CHECKED_TESTTHAT)'

VALGRIND = valgrind --error-exitcode=42 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --track-origins=yes
valgrind-test:
	$(call install_copy,build-valgrind-r,)
	NOT_CRAN=true R_LIBS=$(CURDIR)/build-valgrind-r/lib $(R) -d "$(VALGRIND)" --vanilla --no-echo \
	  -e '$(CHECKED_TESTTHAT)'

# The PDF manual needs pdflatex; without it the manual is skipped (say so).
check-cran: deps makevars
	$(CLEAN_OBJECTS)
	rm -rf $(BUILD)/check-cran && mkdir -p $(BUILD)/check-cran
	@command -v pdflatex >/dev/null || echo "no pdflatex: checking without the PDF manual" >&2
	cd $(BUILD)/check-cran && $(R) CMD build "$(CURDIR)" && \
	  MAKEFLAGS=-j$(JOBS) _R_CHECK_FORCE_SUGGESTS_=false _R_SHLIB_STRIP_=true R_STRIP_SHARED_LIB='strip --strip-debug' \
	    $(R) CMD check --as-cran \
	    $$(command -v pdflatex >/dev/null || echo --no-manual) quorvel_*.tar.gz
	@if grep -E '^Status:.*(ERROR|WARNING)' $(BUILD)/check-cran/quorvel.Rcheck/00check.log; then \
	  echo "R CMD check --as-cran reported an ERROR or WARNING" >&2; exit 1; fi

# Under --use-gct R collects garbage at every allocation while the examples run
# and, in the tests, at every GCT_N-th allocation (QUORVEL_GCT_STEP, read by
# tests/testthat.R: at every allocation one test file takes hours, as testthat
# allocates a lot itself); GCT_TESTS (a regular expression over test file
# names, read by tests/testthat.R) picks files that cover the conversion paths
# with small inputs. The gctorture(TRUE) cases of `make gctorture` torture the
# conversion calls alone at every allocation.
GCT_N ?= 100
GCT_TESTS ?= parse-(scalars|mappings)|format-types
check-gct: deps makevars
	$(CLEAN_OBJECTS)
	rm -rf $(BUILD)/check-gct && mkdir -p $(BUILD)/check-gct
	cd $(BUILD)/check-gct && $(R) CMD build --no-build-vignettes "$(CURDIR)" && \
	  MAKEFLAGS=-j$(JOBS) _R_CHECK_FORCE_SUGGESTS_=false QUORVEL_TESTS='$(GCT_TESTS)' QUORVEL_GCT_STEP=$(GCT_N) \
	  $(R) CMD check --use-gct --no-manual --ignore-vignettes quorvel_*.tar.gz
	@if grep -E '^Status:.*(ERROR|WARNING)' $(BUILD)/check-gct/quorvel.Rcheck/00check.log; then \
	  echo "R CMD check --use-gct reported an ERROR or WARNING" >&2; exit 1; fi

# ---- Portability builds (README: "Portability builds") ------------------------
# CRAN and R users build on more than Linux x86-64 with gcc: these builds of
# the R-free core and its native tests (the YAML test suite among them) cover
# the portable path of every SIMD branch, an unsigned `char`, clang's
# warnings, aarch64 and Windows. `make deps-portability` installs their tools.
#   make native-test-nosimd   native tests with every SIMD branch off (QUORVEL_SIMD=OFF)
#   make r-test-nosimd        the testthat suite against the package built with SIMD off
#   make native-test-uchar    native tests built with -funsigned-char (Linux on ARM)
#   make clang-warnings       core, native tests and every package source with clang
#                             -Wall -Wextra: any warning fails
#   make native-test-aarch64  core and native tests cross-compiled for aarch64, run under qemu
#   make mingw-build          core and the yaml-events driver compiled and linked for Windows
#   make portability          all of these
.PHONY: deps-portability native-test-nosimd r-test-nosimd native-test-uchar clang-warnings \
  native-test-aarch64 mingw-build portability

deps-portability:
	sh tools/install-deps.sh --portability

# $(1): build folder, $(2): cmake options; configures, builds and runs the
# native tests.
CMAKE_CCACHE = $(shell command -v ccache >/dev/null && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
define native_variant
	cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_CCACHE) $(2) >/dev/null
	cmake --build $(1) -j$(JOBS) --target native_tests
	cd $(1) && ./native_tests --gtest_brief=1
endef

native-test-nosimd: deps
	$(call native_variant,build-nosimd,-DQUORVEL_SIMD=OFF -DQUORVEL_WERROR=ON)

r-test-nosimd: deps makevars
	mkdir -p build-nosimd-r
	printf 'CPPFLAGS += -DQUORVEL_NO_SIMD\n' > build-nosimd-r/Makevars
	$(call install_copy,build-nosimd-r,R_MAKEVARS_USER=$(CURDIR)/build-nosimd-r/Makevars,)
	NOT_CRAN=true R_LIBS=$(CURDIR)/build-nosimd-r/lib $(RSCRIPT) --vanilla -e '$(TESTTHAT)'

native-test-uchar: deps
	$(call native_variant,build-uchar,-DCMAKE_CXX_FLAGS=-funsigned-char -DQUORVEL_WERROR=ON)

# The package's own sources are checked by clang's front end alone (no code
# is generated), against R's headers.
R_CPPFLAGS = $(shell $(R) CMD config --cppflags)
CLANG_WARNINGS = -Wall -Wextra -Werror
clang-warnings: deps-portability
	$(call native_variant,build-clang,-DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_WERROR=ON)
	cd src && for file in $$(find . -name '*.cpp'); do \
	  clang++ -std=c++17 -fsyntax-only $(CLANG_WARNINGS) -I. $(R_CPPFLAGS) "$$file" || exit 1; done
	cd src && for file in $$(find . -name '*.c'); do \
	  clang -fsyntax-only $(CLANG_WARNINGS) -I. $(R_CPPFLAGS) "$$file" || exit 1; done

# Statically linked, so that qemu-aarch64 runs the tests and the driver they
# start without an aarch64 loader.
AARCH64 = aarch64-linux-gnu
native-test-aarch64: deps-portability
	cmake -S . -B build-aarch64 -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_CCACHE) \
	  -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
	  -DCMAKE_CXX_COMPILER=$(AARCH64)-g++ -DCMAKE_EXE_LINKER_FLAGS=-static \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=qemu-aarch64 -DQUORVEL_GTEST_SOURCE=/usr/src/googletest \
	  -DQUORVEL_WERROR=ON >/dev/null
	cmake --build build-aarch64 -j$(JOBS) --target native_tests
	cd build-aarch64 && qemu-aarch64 ./native_tests --gtest_brief=1

MINGW = x86_64-w64-mingw32
mingw-build: deps-portability
	cmake -S . -B build-mingw -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_CCACHE) \
	  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CXX_COMPILER=$(MINGW)-g++ \
	  -DCMAKE_EXE_LINKER_FLAGS=-static -DQUORVEL_WERROR=ON >/dev/null
	cmake --build build-mingw -j$(JOBS) --target yaml-events

portability: native-test-nosimd r-test-nosimd native-test-uchar clang-warnings \
  native-test-aarch64 mingw-build
