#!/bin/sh
# The run's demo data folder, made once before the test programs that copy it
# (the setup test of the fixture "demo"):
#   makedemo.sh VQ7REFSERV FOLDER
# FOLDER/demo is what "VQ7REFSERV --init-demo" made, FOLDER/output.txt what it
# printed, FOLDER/reporting/data a stopped PostgreSQL cluster that
# "VQ7REFSERV --init-reporting" loaded with the same demo's sales (only where
# PostgreSQL is installed), FOLDER/program the program that made them, written
# last: a folder without it is incomplete, and the tests make a demo of their own.
# The cluster is what scripts/run makes on a demo's first run and what the
# reporting suites load: every shard copies it instead of running initdb and
# the load again (VQ_REPORTING_TEMPLATE of scripts/run, tests/support/pgcluster.h).
# FOLDER/empty/data is the same cluster as initdb left it, before its first
# start: the suites that want an empty one copy it (PgCluster) instead of
# running initdb, which takes more than a second of processor time.
set -e
# Its sales run up to a fixed day (the test programs fix the same one), not
# up to the day it is made: the figures the tests check stay the same.
export VQ_DEMO_SALES_UNTIL="${VQ_DEMO_SALES_UNTIL:-2026-11-29}"
refserv=$1
folder=$2
case "$folder" in /*) ;; *) folder=$(pwd)/$folder ;; esac
rm -rf "$folder"
mkdir -p "$folder"

# The reporting cluster, made beside the demo (neither needs the other): as
# scripts/run makes it, as "nobody" in a temporary folder when run as root
# (PostgreSQL refuses root). Its log stays in FOLDER/reporting.log.
make_reporting() {
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
  [ -n "$pg_bin" ] && [ -x "$pg_bin/pg_ctl" ] || return 0
  work=$(mktemp -d "${TMPDIR:-/tmp}/vqreporting.XXXXXX")
  as=""
  if [ "$(id -u)" = 0 ]; then
    chown nobody: "$work"
    as="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups"
  fi
  status=0
  # Each step checked by hand: set -e does not hold in a list whose status is tested.
  (
    cd "$work" &&
      $as "$pg_bin/initdb" -A trust -U vq -D "$work/data" &&
      $as sh -c "printf 'local all vq trust\n' >'$work/data/pg_hba.conf'" &&
      cp -a "$work/data" "$folder/empty.new" &&
      $as "$pg_bin/pg_ctl" -w -D "$work/data" -l "$work/server.log" -o "-k $work -c listen_addresses=''" start || exit 1
    loaded=0
    "$refserv" --init-reporting "Provider=PostgreSQL;Data Source=$work;Initial Catalog=postgres;User ID=vq" || loaded=$?
    $as "$pg_bin/pg_ctl" -w -m fast -D "$work/data" stop && [ "$loaded" = 0 ] || exit 1
    # cp -a keeps the owner the cluster runs as; renamed into place last.
    cp -a "$work/data" "$folder/reporting.new" && mkdir "$folder/reporting" &&
      mv "$folder/reporting.new" "$folder/reporting/data" &&
      mkdir "$folder/empty" && mv "$folder/empty.new" "$folder/empty/data"
  ) >"$folder/reporting.log" 2>&1 || status=$?
  cat "$work/server.log" >>"$folder/reporting.log" 2>/dev/null || true
  rm -rf "$work"
  return "$status"
}
make_reporting &
reporting=$!

status=0
"$refserv" --init-demo "$folder/demo" >"$folder/output.txt" 2>&1 || status=$?
# A cluster that failed leaves the tests to make their own; its log tells why.
wait "$reporting" || cat "$folder/reporting.log"
if [ "$status" != 0 ]; then
  cat "$folder/output.txt"
  exit 1
fi
printf '%s\n' "$refserv" >"$folder/program"
