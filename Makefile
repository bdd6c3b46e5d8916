# Conveniences around the README's two commands, ./run and ./test, which need no make.
.PHONY: run test test-sanitize deps bench clean

run:
	./run

test:
	./test

test-sanitize:
	./test --sanitize

deps:
	scripts/install-deps

bench: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRELLE_WERROR=ON -DTAVRELLE_BUILD_BENCH=ON
	cmake --build build --target tavrelle-bench
	build/bench/tavrelle-bench

clean:
	rm -rf build build-asan
