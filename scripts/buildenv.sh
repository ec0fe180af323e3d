# Sourced by the scripts that configure a build (test, bench, run, fuzz): the
# compiler-cache settings they share and the choice of compiler.

# The compiler cache also serves a checkout in another folder (CI builds a fresh
# clone right after a build of the same commit): paths below the checkout's parent
# are hashed relative to the build folder, and the build folder's own name is left
# out of the hash. Settings already in the environment win.
export CCACHE_BASEDIR=${CCACHE_BASEDIR-$(dirname "$(pwd -P)")}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR-1}
# Qt's resource compiler stores each file's modification time in the generated
# unit, and a fresh clone gives every file a new one: the time of the last commit
# makes the unit the same in every checkout of that commit.
if [ -z "${QT_RCC_SOURCE_DATE_OVERRIDE-}" ]; then
  QT_RCC_SOURCE_DATE_OVERRIDE=$(git log -1 --format=%ct 2>/dev/null || echo 1)
  export QT_RCC_SOURCE_DATE_OVERRIDE
fi

# vq_configure <build folder> [cmake arguments]: configures a Ninja build there.
# A new folder gets clang where it is installed (scripts/setup installs it): it
# compiles this code base in about two thirds of GCC 12's time, the largest
# share of a clean build. A folder already configured keeps its compiler, and CC
# and CXX in the environment choose another for a new one (GCC builds the
# project as well, without warnings).
vq_configure() {
  local folder=$1
  shift
  if [ ! -f "$folder/CMakeCache.txt" ] && [ -z "${CXX-}" ] && command -v clang++ >/dev/null 2>&1; then
    CC=clang CXX=clang++ cmake -S . -B "$folder" -G Ninja "$@"
  else
    cmake -S . -B "$folder" -G Ninja "$@"
  fi
}
