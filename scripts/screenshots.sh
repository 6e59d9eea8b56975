#!/usr/bin/env bash
# Pictures of the desktop application for the documentation: builds Dravik, makes the demo
# databases in a temporary folder, logs in as the demo manager and lets Dravik's capture mode
# save the main window, the generation screen's offer to wait for another workstation's run
# (and the wait), the generation screen after a run of the demo month, the settings and
# the unit screens, the accountant and CFOP-account registers, the CFOP picker, the credit-CFOP
# screen, the NF-e key correction, the note item editor, the assessment screens with their
# summary and the first page of a printed report as PNG files in docs/. Qt's offscreen platform
# draws them: no X server.
#   bash scripts/screenshots.sh [LARGURAxALTURA] [PASTA]      (default 1366x768 docs/)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$raiz/build}
tamanho=${1:-1366x768}
saida=${2:-$raiz/docs}

cmake -S "$raiz" -B "$build" -G "Unix Makefiles" -DZELTA_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target Dravik dravik-cli

base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
export ZELTA_INI="$base/zelta.ini"
# Every document kind goes into the file.
cat > "$ZELTA_INI" <<'INI'
[SPED_FISCAL]
NfVenda=True
NfEntrada=True
NfCompra=True
NfCupom=True
NfVendaNaoECF=True
INI
"$build/dravik-cli" demo --base "$base" >/dev/null

mkdir -p "$saida"
QT_QPA_PLATFORM=offscreen "$build/Dravik" --base "$base" --capturas "$saida" --periodo 11/2026 --tamanho "$tamanho" \
    "LOGIN:USUARIO=1;SENHA=demo"
# The first page of the printed CST report, as the PDF has it.
"$build/dravik-cli" relatorio cst --base "$base" --mes 11 --ano 2026 --formato pdf --saida "$base/cst.pdf" >/dev/null
pdftoppm -png -r 60 -f 1 -l 1 -singlefile "$base/cst.pdf" "$saida/dravik-apuracao-cst-pdf"
ls -l "$saida"/dravik-*.png
