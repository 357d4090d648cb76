#!/bin/sh
# Installs what building and testing quorvel needs on Debian 12, when it is
# missing and we are root: apt-get update once, then one apt-get install of the
# whole list. Does nothing when everything is present; as another user it only
# names what is missing.
#
#   sh tools/install-deps.sh                what `make test` and `make check` need
#   sh tools/install-deps.sh --portability  and the compilers, emulator and
#                                           formatter of the portability builds
set -e
packages="r-base-dev locales-all r-cran-testthat r-cran-jsonlite r-cran-yaml r-cran-bench r-cran-roxygen2 r-cran-knitr r-cran-rmarkdown cmake g++ libgtest-dev pandoc qpdf"
if [ "${1:-}" = "--portability" ]; then
  packages="$packages ccache clang clang-format googletest g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64"
fi
missing=""
for package in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $package" ;;
  esac
done
if [ -z "$missing" ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing:$missing (run as root to install them)" >&2
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086
apt-get install -y --no-install-recommends $missing
