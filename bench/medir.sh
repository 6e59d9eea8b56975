#!/usr/bin/env bash
# Times the demo month's jobs on synthetic databases of several sizes next to the floor
# (bench_piso: one scan of the same items joined with their documents, written to a file), with
# peak memory: the whole `gerar` (check run and file), `verificar` (the check run alone),
# `recalcular` (the stand-alone recalculation) and `gerar --sem-verificacao` (the file alone),
# each with its ratio to the floor measured in the same run.
# Usage: bash bench/medir.sh [--pg URL] [ITENS[:CADASTROS] ...]
#   (default sizes: 10000 100000 1000000 1000000:50000)
# ITENS:CADASTROS adds CADASTROS clients, half as many suppliers and twice as many products
# without movement in the month (`demo --cadastros`), the registers of a real company.
# --pg URL measures each size on that PostgreSQL server as well, in a schema of its own
# (zelta_bench, made when missing; its tables are replaced by each demo).
set -euo pipefail
cd "$(dirname "$0")/.."
PG=
if [ "${1:-}" = "--pg" ]; then
  PG=$2
  shift 2
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTA_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target dravik-cli bench_piso >/dev/null
CLI=./build/dravik-cli
TAMANHOS=("$@")
[ ${#TAMANHOS[@]} -gt 0 ] || TAMANHOS=(10000 100000 1000000 1000000:50000)
if [ -n "$PG" ]; then
  psql "$PG" -qc "CREATE SCHEMA IF NOT EXISTS zelta_bench" >/dev/null
  case "$PG" in
    *\?*) PG="$PG&options=-csearch_path%3Dzelta_bench" ;;
    *) PG="$PG?options=-csearch_path%3Dzelta_bench" ;;
  esac
fi

# Runs a command under /usr/bin/time; prints "seconds peak-MB".
medir() {
  local saida=$1
  shift
  /usr/bin/time -f "%e %M" -o "$saida.tempo" "$@" >"$saida.out" 2>"$saida.err" || true
  local s m
  # time(1) puts a line before the figures when the command exits non-zero.
  read -r s m < <(tail -n 1 "$saida.tempo")
  echo "$s $((m / 1024))"
}
razao() { LC_ALL=C printf "%.2f" "$(echo "scale=2; $1 / $2" | bc)"; }

printf "| banco | itens | cadastros | piso (s) | gerar (s) | gerar/piso | verificar (s) | verificar/piso | recalcular (s) | recalcular/piso | só o arquivo (s) | arquivo/piso | gerar RSS (MB) | linhas |\n"
printf "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n"
for tamanho in "${TAMANHOS[@]}"; do
  n=${tamanho%%:*}
  cad=0
  [ "$tamanho" = "$n" ] || cad=${tamanho#*:}
  for banco in sqlite ${PG:+postgresql}; do
    dir=bench/saida/${n}_${cad}_$banco
    rm -rf "$dir"
    mkdir -p "$dir"
    opc=()
    alvo=$dir/Zelta.db
    if [ "$banco" = postgresql ]; then
      opc=(--banco "$PG")
      alvo=$PG
    fi
    $CLI demo --base "$dir" "${opc[@]}" --itens "$n" --cadastros "$cad" >/dev/null 2>&1
    mes=(--mes 11 --ano 2026)
    read -r p _ < <(medir "$dir/piso" ./build/bench/bench_piso "$alvo" "$dir/piso.txt")
    read -r g gm < <(medir "$dir/gerar" $CLI gerar --base "$dir" "${opc[@]}" "${mes[@]}" --opcoes VECKN --sim)
    read -r v _ < <(medir "$dir/verificar" $CLI verificar --base "$dir" "${opc[@]}" "${mes[@]}" --opcoes VECKN)
    read -r r _ < <(medir "$dir/recalcular" $CLI recalcular --base "$dir" "${opc[@]}" "${mes[@]}")
    read -r a _ < <(medir "$dir/arquivo" $CLI gerar --base "$dir" "${opc[@]}" "${mes[@]}" --opcoes VECKN --sim --sem-verificacao)
    arq=$(tail -n 1 "$dir/arquivo.out")
    linhas=$(wc -l <"$arq")
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n" "$banco" "$n" "$cad" "$p" \
      "$g" "$(razao "$g" "$p")" "$v" "$(razao "$v" "$p")" "$r" "$(razao "$r" "$p")" "$a" "$(razao "$a" "$p")" "$gm" "$linhas"
  done
done
