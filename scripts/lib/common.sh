# shellcheck shell=bash
# Sourced by the scripts in scripts/ and .ci/; defines helpers only.

MARVOLENT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Debian packages the project needs to build, test and run; add new ones here.
MARVOLENT_DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev libqscintilla2-qt6-dev
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql odbc-mariadb
  sqlite3 postgresql mariadb-server mariadb-client
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick poppler-utils
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  cups-daemon cups-client libqt6printsupport6
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-liberation valgrind
  dpkg-dev fakeroot file lintian desktop-file-utils appstream man-db
)

marvolent_log() { printf 'marvolent: %s\n' "$*" >&2; }
marvolent_die() { marvolent_log "error: $*"; exit 1; }

marvolent_missing_packages() {
  local -A have=()
  local name status
  while read -r name status; do
    if [[ $status == installed ]]; then have[$name]=1; fi
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${MARVOLENT_DEBIAN_PACKAGES[@]}" 2>/dev/null || true)
  for name in "${MARVOLENT_DEBIAN_PACKAGES[@]}"; do
    [[ -n ${have[$name]:-} ]] || printf '%s\n' "$name"
  done
}

marvolent_install_deps() {
  local missing
  mapfile -t missing < <(marvolent_missing_packages)
  ((${#missing[@]} == 0)) && return 0
  local -a as_root=()
  ((EUID == 0)) || as_root=(sudo)
  marvolent_log "installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # Recommends would pull in hundreds of MB (llvm-dev, TeX fonts) that nothing here uses.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  mapfile -t missing < <(marvolent_missing_packages)
  ((${#missing[@]} == 0)) || marvolent_die "still missing after apt-get: ${missing[*]}"
}

marvolent_build_dir() {
  if [[ ${1:-} == --sanitize ]]; then
    printf '%s\n' "$MARVOLENT_ROOT/build-asan"
  else
    printf '%s\n' "$MARVOLENT_ROOT/build"
  fi
}

# marvolent_build [--sanitize] [--target NAME]... [--quiet]
# Configures and builds; --target builds only those targets, --quiet keeps the output in
# <build dir>/marvolent-build.log and shows its tail only when a step fails.
marvolent_build() {
  local sanitize="" quiet=0
  local -a targets=()
  while (($#)); do
    case $1 in
      --sanitize) sanitize=--sanitize; shift ;;
      --target) (($# >= 2)) || marvolent_die "marvolent_build: --target needs a name"; targets+=(--target "$2"); shift 2 ;;
      --quiet) quiet=1; shift ;;
      *) marvolent_die "marvolent_build: unknown option $1" ;;
    esac
  done
  local -a options=()
  if [[ -n $sanitize ]]; then
    options=(-DMARVOLENT_SANITIZE=ON -DMARVOLENT_BENCH=OFF)
  else
    options=(-DMARVOLENT_SANITIZE=OFF)
  fi
  local dir
  dir=$(marvolent_build_dir $sanitize)
  # A tree configured earlier keeps its generator; passing -G again would make cmake refuse.
  [[ -f $dir/CMakeCache.txt ]] || options+=(-G Ninja)
  if ((!quiet)); then
    cmake -S "$MARVOLENT_ROOT" -B "$dir" "${options[@]}"
    cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
    return
  fi
  mkdir -p "$dir"
  local log=$dir/marvolent-build.log
  if ! { cmake -S "$MARVOLENT_ROOT" -B "$dir" "${options[@]}" &&
         cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    marvolent_die "the build failed; the whole output is in $log"
  fi
}

# The user ini the driver manager reads and writes: ODBCINI when set, else ~/.odbc.ini under HOME.
# unixODBC itself takes the login's home from the password database and passes HOME by, so a
# session with HOME elsewhere would write into another home than its own.
marvolent_odbc_env() {
  if [[ -z ${ODBCINI:-} ]]; then
    [[ -n ${HOME:-} ]] || marvolent_die "neither ODBCINI nor HOME is set"
    export ODBCINI=$HOME/.odbc.ini
  fi
}
