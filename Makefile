# Developer commands. `make demo` and `make test` work on a fresh Debian 12
# machine: run as root, they install what is missing first.
R ?= R
BUILD ?= build

.PHONY: deps install demo test r-test native-test yaml-events format check makevars

deps:
	sh tools/install-deps.sh

makevars:
	sh tools/update-makevars.sh

install: deps makevars
	$(R) CMD INSTALL --no-test-load . >/dev/null 2>&1 || $(R) CMD INSTALL .

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

yaml-events: $(BUILD)/Makefile
	cmake --build $(BUILD) --target yaml-events -j2

native-test: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j2
	cd $(BUILD) && ./native_tests

r-test: install
	$(R) --vanilla -q -e 'testthat::test_local(".", reporter = "summary", stop_on_failure = TRUE)'

test: native-test r-test

demo: install
	Rscript --vanilla tools/demo.R

format:
	find src tests/native tools bench -name '*.cpp' -o -name '*.hpp' -o -name '*.c' -o -name '*.h' | xargs clang-format -i

check: deps makevars
	rm -rf $(BUILD)/check && mkdir -p $(BUILD)/check
	cd $(BUILD)/check && $(R) CMD build --no-manual ../.. && _R_CHECK_FORCE_SUGGESTS_=false $(R) CMD check --no-manual quorvel_*.tar.gz
