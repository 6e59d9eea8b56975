#!/usr/bin/env bash
# Times `dravik-cli gerar` for the demo month on synthetic databases of several sizes, next to
# the floor (bench_piso: one scan of the same rows written to a file), with peak memory.
# Usage: bash bench/medir.sh [ITENS[:CADASTROS] ...]   (default: 10000 100000 1000000 1000000:50000)
# ITENS:CADASTROS adds CADASTROS clients, half as many suppliers and twice as many products
# without movement in the month (`demo --cadastros`), the registers of a real company.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTA_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target dravik-cli bench_piso >/dev/null
CLI=./build/dravik-cli
TAMANHOS=("$@")
[ ${#TAMANHOS[@]} -gt 0 ] || TAMANHOS=(10000 100000 1000000 1000000:50000)
printf "| itens | cadastros | demo (s) | gerar (s) | gerar RSS (MB) | piso (s) | piso RSS (MB) | linhas do arquivo |\n"
printf "|---:|---:|---:|---:|---:|---:|---:|---:|\n"
for tamanho in "${TAMANHOS[@]}"; do
  n=${tamanho%%:*}
  cad=0
  [ "$tamanho" = "$n" ] || cad=${tamanho#*:}
  dir=bench/saida/${n}_${cad}
  rm -rf "$dir"; mkdir -p "$dir"
  t0=$(date +%s.%N)
  $CLI demo --base "$dir" --itens "$n" --cadastros "$cad" >/dev/null 2>&1
  t1=$(date +%s.%N)
  /usr/bin/time -f "%e %M" -o "$dir/tempo_gerar" $CLI gerar --base "$dir" --mes 11 --ano 2026 --opcoes VECKN --sim >"$dir/caminho" 2>"$dir/log"
  /usr/bin/time -f "%e %M" -o "$dir/tempo_piso" ./build/bench/bench_piso "$dir/Zelta.db" "$dir/piso.txt" >/dev/null
  read -r g gm < "$dir/tempo_gerar"
  read -r p pm < "$dir/tempo_piso"
  arq=$(tail -n 1 "$dir/caminho")
  linhas=$(wc -l < "$arq")
  printf "| %s | %s | %.1f | %s | %d | %s | %d | %s |\n" "$n" "$cad" "$(echo "$t1 - $t0" | bc)" "$g" $((gm / 1024)) "$p" $((pm / 1024)) "$linhas"
done
