#!/usr/bin/env bash
# Times `dravik-cli validar` on the demo month's file of synthetic databases of several sizes,
# with peak memory. The file is validated whether or not the run accepted it (a refused file
# stays under its " - COM ERROS" name).
# Usage: bash bench/medir_validar.sh [ITENS ...]   (default: 100000 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target dravik-cli >/dev/null
CLI=./build/dravik-cli
TAMANHOS=("$@")
[ ${#TAMANHOS[@]} -gt 0 ] || TAMANHOS=(100000 1000000)
printf "| itens | linhas do arquivo | validar (s) | validar RSS (MB) | erros e avisos |\n"
printf "|---:|---:|---:|---:|---|\n"
for n in "${TAMANHOS[@]}"; do
  dir=bench/saida/validar_$n
  rm -rf "$dir"; mkdir -p "$dir"
  $CLI demo --base "$dir" --itens "$n" >/dev/null 2>&1
  $CLI gerar --base "$dir" --mes 11 --ano 2026 --opcoes VECKN --sim >/dev/null 2>"$dir/log" || true
  arq=$(ls -t "$dir/SPED Pis-Cofins/"SPED\ PC*.txt | head -n 1)
  /usr/bin/time -f "%e %M" -o "$dir/tempo_validar" $CLI validar "$arq" >"$dir/achados" || true
  # time(1) puts a line before the figures when the command exits non-zero.
  read -r v vm < <(tail -n 1 "$dir/tempo_validar")
  printf "| %s | %s | %s | %d | %s |\n" "$n" "$(wc -l < "$arq")" "$v" $((vm / 1024)) "$(tail -n 1 "$dir/achados")"
done
