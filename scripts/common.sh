# Shared by scripts/run and scripts/test: install missing Debian packages, configure and build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

install_packages() {
  local missing=()
  while read -r pkg; do
    pkg=${pkg%%#*}; pkg=${pkg//[[:space:]]/}
    [ -n "$pkg" ] || continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$ROOT/packages.txt"
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# configure_and_build BUILD_DIR [cmake args...]
# TOVK_WERROR=ON in the environment (CI sets it) makes compiler warnings errors.
configure_and_build() {
  local dir=$1; shift
  local extra=()
  [ -z "${TOVK_WERROR:-}" ] || extra+=(-DTOVK_WERROR="$TOVK_WERROR")
  cmake -S "$ROOT" -B "$dir" -G Ninja "${extra[@]}" "$@"
  cmake --build "$dir" -j "$(nproc)"
}
