# KORVATH dedicated server: set-up, build, test and run.
DEB_PACKAGES := g++ cmake make pkg-config libogre-1.12-dev libenet-dev zlib1g-dev \
	libcurl4-openssl-dev libtinyxml-dev angelscript-dev libcrypto++-dev libfreeimage-dev \
	libgtest-dev libgmock-dev libbenchmark-dev php-cli lld librsvg2-bin python3
JOBS ?= $(shell nproc)
BUILD_DIR := build
TEST_DIR := build-test

.PHONY: deps build test run bench soak clean

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do \
		dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
		echo "installing:" $$missing; \
		export DEBIAN_FRONTEND=noninteractive; \
		apt-get update -qq && apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DZKT_TESTS=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZKT_SANITIZE=ON -DZKT_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

run: deps build
	./$(BUILD_DIR)/zkt_server $(ARGS)

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZKT_TESTS=OFF -DZKT_BENCH=ON
	cmake --build build-bench -j $(JOBS)

# One simulated hour of the battle at 400 soldiers with every block active,
# without sleeping; SOAK_ARGS may say "minutes=", "soldiers=" or "map=".
soak: bench
	./build-bench/bench/BattleSoak $(SOAK_ARGS)

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) build-bench
