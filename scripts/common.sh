# Shared by run-demo.sh and run-tests.sh: the Debian packages the build and
# the tests need, installed when missing.
BL_PACKAGES="cmake ninja-build g++ clang clang-format libclang-rt-14-dev libsdl2-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev python3 python3-pyflakes xvfb xauth xdotool x11-apps x11-utils pkg-config libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg"

# The packages of BL_PACKAGES that are not installed, one line.
bl_missing_packages() {
    local missing=""
    for p in $BL_PACKAGES; do
        dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
    done
    echo "${missing# }"
}

# Installs the missing packages (with sudo when not root). The package
# manager's output goes to standard output; run-demo.sh sends it to its log.
bl_install_packages() {
    local missing
    missing="$(bl_missing_packages)"
    [ -z "$missing" ] && return 0
    echo "installing: $missing"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# BL_JOBS caps the parallel build and test jobs (default: every core).
bl_jobs() {
    echo "${BL_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}
