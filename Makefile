# The two set-up commands: `make run` and `make test`. Both install what is
# missing first, so a fresh Debian 12 machine needs nothing else.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD?= build-bench
FUZZ_BUILD ?= build-fuzz
WEB_BUILD  ?= build-web
FUZZ_SECONDS ?= 45
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps bench fuzz soak clean headless walkthrough deb web serve bench-web

deps:
	@bash tools/install-deps.sh

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/app/tessoro

headless: build
	./$(BUILD)/app/tessoro --headless

# The .deb of the build: $(BUILD)/tessoro-block_<version>_<arch>.deb.
deb: build
	cd $(BUILD) && cpack -G DEB

# The browser tests play the page in web/dist.
test: build web
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTESSORO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

# The micro-benchmarks on the headless game, then the real window against
# an empty one on Xvfb (bench/window_bench.py), whose table goes to
# docs/bench.md. RENDERER=software|opengl gives both the same renderer.
bench: deps
	@bash tools/install-deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTESSORO_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	./$(BENCH_BUILD)/bench/bench_checks
	python3 -m unittest -q bench/window_bench_test.py
	./$(BENCH_BUILD)/bench/tessoro_bench --benchmark_out=$(BENCH_BUILD)/micro.json --benchmark_out_format=json
	python3 bench/window_bench.py --game ./$(BENCH_BUILD)/app/tessoro --floor ./$(BENCH_BUILD)/bench/floor_window \
	  --micro-json $(BENCH_BUILD)/micro.json $(if $(RENDERER),--renderer $(RENDERER))
	$(MAKE) bench-web

# The game for the browser: web/dist (index.html, tessoro.js, tessoro.wasm,
# tessoro.data), built with Emscripten in $(WEB_BUILD) (its tools need
# Debian's node modules on NODE_PATH); then its icons (drawn by the desktop
# build's make_icons), manifest, offline worker and compressed copies, and
# the MP3 copies of the sounds for browsers without Ogg Vorbis.
web: build
	@bash tools/install-deps.sh web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j$(JOBS)
	/usr/bin/python3 tools/make_fallback_sounds.py $(WEB_BUILD)/web/assets/sounds web/dist/sounds-fallback
	/usr/bin/python3 tools/web_finish.py web/dist --make-icons ./$(BUILD)/dist/make_icons

# web/dist on localhost (HOST=0.0.0.0 lets a phone on the same network in).
HOST ?= 127.0.0.1
PORT ?= 8080
serve:
	/usr/bin/python3 tools/serve.py web/dist --host $(HOST) --port $(PORT)

# The browser build's download size, first frame and CPU per frame in the
# busiest chain (bench/web_bench.mjs).
bench-web: web
	@bash tools/install-web-test.sh $(BUILD)/web-test
	TESSORO_WEB_TEST_MODULES=$(abspath $(BUILD))/web-test node bench/web_bench.mjs web/dist --out docs/bench-web.md

# Every reader of outside input under libFuzzer (clang, ASan+UBSan), each
# for FUZZ_SECONDS over its corpus in fuzz/corpus; fails on any crash.
fuzz:
	@bash tools/install-deps.sh fuzz
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSORO_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh $(FUZZ_BUILD)
# Ten thousand bot games over the three modes under ASan+UBSan, with the
# bot's invariants and coin ledger checked after every action. The sanitizers
# run on an optimised build of their own, six times faster than the
# suite's debug one; SOAK_JOBS processes play side by side. SOAK_KILLS=N
# also runs the bot's kill loop with N rounds in each of its twelve shards.
SOAK_GAMES ?= 10000
SOAK_JOBS  ?= 8
SOAK_BUILD ?= build-soak
soak: deps
	cmake -S . -B $(SOAK_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSORO_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SOAK_BUILD) -j$(JOBS) --target tessoro $(if $(SOAK_KILLS),e2e_tests)
	SOAK_JOBS=$(SOAK_JOBS) bash tools/soak.sh ./$(SOAK_BUILD)/app/tessoro $(SOAK_GAMES)
	$(if $(SOAK_KILLS),cd $(SOAK_BUILD) && TESSORO_KILL_ROUNDS=$(SOAK_KILLS) ASAN_OPTIONS=detect_leaks=1 \
	  ctest --output-on-failure -j$(SOAK_JOBS) -R BotKillLoop)

# Plays every money flow in the real window (on Xvfb) and keeps a screenshot
# of each step in docs/walkthrough.
walkthrough: build
	@bash tools/install-deps.sh walkthrough
	python3 tools/walkthrough.py --binary ./$(BUILD)/app/tessoro

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(SOAK_BUILD) $(WEB_BUILD) web/dist
