#!/usr/bin/env bash
# Starts the local PostgreSQL 15 cluster and makes the role and database the tests use.
# Prints the connection URI for ZELTA_TEST_PG. Safe to run again.
set -euo pipefail
ROLE=${ZELTA_PG_ROLE:-zelta_teste}
PASS=${ZELTA_PG_SENHA:-zelta_teste}
DB=${ZELTA_PG_BASE:-zelta_teste}
if ! pg_lsclusters -h 2>/dev/null | grep -q '^15 *main'; then
  pg_createcluster 15 main >/dev/null
fi
pg_ctlcluster 15 main start 2>/dev/null || true
for _ in $(seq 1 30); do
  pg_isready -q -h 127.0.0.1 && break
  sleep 1
done
as_pg() { (cd / && su postgres -c "$1"); }
if as_pg "psql -qtAc \"SELECT 1 FROM pg_roles WHERE rolname='$ROLE'\"" | grep -q 1; then
  as_pg "psql -qc \"ALTER ROLE $ROLE LOGIN SUPERUSER PASSWORD '$PASS'\"" >/dev/null
else
  as_pg "psql -qc \"CREATE ROLE $ROLE LOGIN SUPERUSER PASSWORD '$PASS'\""
fi
as_pg "psql -qtAc \"SELECT 1 FROM pg_database WHERE datname='$DB'\"" | grep -q 1 ||
  as_pg "psql -qc \"CREATE DATABASE $DB OWNER $ROLE\""
echo "postgresql://$ROLE:$PASS@127.0.0.1:5432/$DB"
