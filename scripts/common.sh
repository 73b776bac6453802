# Shared by scripts/run and scripts/test: installs the Debian packages that are missing and
# configures a build folder. Sourced, not run.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Builds with debug information may share compiler-cache entries across checkouts.
export CCACHE_NOHASHDIR=true

BUILD_PACKAGES=(cmake g++ ninja-build ccache pkg-config juce-modules-source libjack-jackd2-dev
                libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev librubberband-dev libsoundtouch-dev
                libavformat-dev libavcodec-dev libswresample-dev libavutil-dev)

# The end-to-end test runs the application in a window under Xvfb, playing through JACK, and reads
# what it kept for a file with jq. The decoding tests make their compressed files with ffmpeg
# and lame. The fine mode's tests on real recordings decode band music and single drum hits from
# Debian's game music and drum kits with sox.
TEST_PACKAGES=(xvfb xdotool openbox jackd2 sox jq ffmpeg lame wesnoth-1.16-music hydrogen-drumkits)

# The engine's call-sequence fuzzer: clang with the libFuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

install_missing_packages ()
{
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_build FOLDER [CMAKE OPTIONS...]: configures once; later runs only rebuild what changed.
configure_build ()
{
    local folder="$1"; shift
    if [ ! -f "$folder/build.ninja" ]; then
        cmake -S "$ROOT" -B "$folder" -G Ninja "$@"
    fi
}
