#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the database server need.
# Safe to run again: packages already present are left alone.
set -euo pipefail
PKGS=(build-essential cmake pkg-config
      libsqlite3-dev sqlite3 libpq-dev postgresql
      libfmt-dev libcli11-dev libcurl4-openssl-dev libxlsxwriter-dev
      libgtest-dev libbenchmark-dev
      qt6-base-dev libgl-dev qt6-qpa-plugins time bc
      unzip poppler-utils)
missing=()
for p in "${PKGS[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
