#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the layout a package gets:
# programs in bin/, languages and help in share/velura-sms, desktop entry, icons,
# AppStream data and man pages, modules in lib/velura-sms; and that an
# installed program finds its languages and modules there.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$1
FIXTURES=$(cd "$(dirname "$0")/../fixtures" && pwd)
ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
PREFIX=$ROOT/usr
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null

status=0
for f in bin/velura-sms bin/velura-sms-cli bin/velura-sandbox \
    share/velura-sms/veluralng/English.vlng share/velura-sms/veluralng/Russian.vlng \
    share/velura-sms/veluralng/Ukrainian.vlng share/velura-sms/Help/codes.csv \
    share/applications/velura-sms.desktop share/metainfo/io.velura.sms.metainfo.xml \
    share/icons/hicolor/scalable/apps/velura-sms.svg \
    share/man/man1/velura-sms.1.gz share/man/man1/velura-sms-cli.1.gz \
    share/man/man1/velura-sandbox.1.gz share/doc/velura-sms/copyright \
    share/doc/velura-sms/changelog.Debian.gz; do
    [ -f "$PREFIX/$f" ] || { echo "missing: $f"; status=1; }
done
for size in 16 22 24 32 48 64 128 256; do
    icon=$PREFIX/share/icons/hicolor/${size}x${size}/apps/velura-sms.png
    [ -f "$icon" ] || { echo "missing: icon $size"; status=1; }
done
# Nothing beside the programs that would make bin/ look like a portable copy.
extra=$(ls "$PREFIX/bin" | grep -v -x -e velura-sms -e velura-sms-cli -e velura-sandbox || true)
[ -z "$extra" ] || { echo "unexpected in bin/: $extra"; status=1; }
gzip -t "$PREFIX"/share/man/man1/*.gz
# Modules loaded on first use: the lib folder as GNUInstallDirs names it.
for module in velura-charts velura-spreadsheets velura-keyring velura-network; do
    found=$(find "$PREFIX" -path "*/velura-sms/$module.so" -print -quit)
    [ -n "$found" ] || { echo "missing: module $module"; status=1; }
done

# The installed client reports the failed key request in the stored language,
# which it can only do when it found share/velura-sms/veluralng.
export HOME=$ROOT/home XDG_CONFIG_HOME=$ROOT/home/.config XDG_DATA_HOME=$ROOT/home/.local/share
export XDG_RUNTIME_DIR=$ROOT/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$PREFIX/bin/velura-sms-cli" --help >/dev/null
"$PREFIX/bin/velura-sms" -LNG:Russian
out=$(VELURA_PASSWORD=x "$PREFIX/bin/velura-sms-cli" --host 127.0.0.1:1 --login x getUserBalance 2>&1 || true)
if ! grep -q "code 599: Нет соединения с сервисом" <<<"$out"; then
    echo "the installed client did not speak Russian: $out"
    status=1
fi
# Reading a workbook loads the spreadsheets module from the installed folder.
rows=$("$PREFIX/bin/velura-sms-cli" --list-rows "$FIXTURES/book-openpyxl.xlsx" 2>&1 || true)
if [ -z "$rows" ] || grep -q "not installed" <<<"$rows"; then
    echo "the installed client did not read a workbook: $rows"
    status=1
fi
[ "$status" = 0 ] && echo "install layout ok"
exit "$status"
