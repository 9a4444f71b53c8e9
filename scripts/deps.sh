#!/usr/bin/env bash
# Installs, from Debian's archive, whatever the build and the desktop tests
# need and is not there yet; with "web", what the web page's build needs
# too; with "tests", everything scripts/test.sh needs: the web page's build,
# the browsers its tests run it in and the cache its builds compile through.
# Uses sudo when not run as root.
# Usage: deps.sh [web|tests]
set -euo pipefail

packages=(
  g++ cmake make pkg-config git     # the build
  clang-format                      # the formatting check
  liballegro4-dev                   # the graphics library
  libgtest-dev libbenchmark-dev     # unit tests and benchmarks
  xvfb xauth libx11-dev libxtst-dev # a private X server and injected input for end-to-end tests
  zlib1g-dev                        # compressed screenshots
  x11-utils                         # xmessage, which the library uses to show start-up errors
  desktop-file-utils man-db         # checks of the installed desktop entry and manual page
  appstream                         # checks of the software-centre metadata
  dpkg-dev lintian                  # the package's Depends and hardening flags; its checks
  g++-mingw-w64-x86-64 patch        # the Windows build
  zip unzip                         # its zip
  librsvg2-bin python3              # remaking the icons from the SVG (scripts/make-icons.sh)
  wine wine64                       # running the Windows build in the end-to-end tests
  sway xwayland mutter dbus         # Wayland compositors for the end-to-end tests
  kwin-wayland kwin-style-breeze    # KDE's, with the window decoration Plasma draws
  mmdebstrap g++-aarch64-linux-gnu  # the arm64 build: a root tree of Debian's, a cross compiler
  qemu-user                         # running it in the end-to-end tests
  diffoscope-minimal locales        # the reproducibility check: where two builds part; a locale
)
case ${1:-} in
  "") ;;
  web | tests)
    # The web build: Emscripten (with its own clang and LLVM, hundreds of
    # MB), and node, which runs its tools.
    packages+=(emscripten nodejs)
    if [ "$1" = tests ]; then
      # The web page's tests: the browsers of the three engines, Chromium,
      # Firefox ESR, and WebKitGTK with its WebDriver and MiniBrowser. The
      # scripts that drive them come from the npm registry without npm
      # (tests/e2e/web/install.js). The tests' builds keep their objects
      # between runs with ccache.
      packages+=(chromium firefox-esr webkit2gtk-driver ccache)
    fi
    ;;
  *) echo "usage: deps.sh [web|tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# A mirror that stops answering must not hang the build for ever. timeout
# runs under sudo, so that sudo asks for its password first, at the terminal.
apt_step() {
  local limit=$1 what=$2 status=0
  shift 2
  $sudo env DEBIAN_FRONTEND=noninteractive timeout --kill-after=30s "$limit" "$@" || status=$?
  [ "$status" -ne 124 ] || echo "FAIL: $what: still running after $limit, so stopped" >&2
  return "$status"
}
apt_step 5m "apt-get update" apt-get update -qq
apt_step 20m "apt-get install" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
