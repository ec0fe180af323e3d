#!/bin/sh
# The run's demo data folder, made once before the test programs that copy it
# (the setup test of the fixture "demo"):
#   makedemo.sh VQ7REFSERV FOLDER
# FOLDER/demo is what "VQ7REFSERV --init-demo" made, FOLDER/output.txt what it
# printed, FOLDER/program the program that made them, written last: a folder
# without it is incomplete, and the tests make a demo of their own.
set -e
# Its sales run up to a fixed day (the test programs fix the same one), not
# up to the day it is made: the figures the tests check stay the same.
export VQ_DEMO_SALES_UNTIL="${VQ_DEMO_SALES_UNTIL:-2026-11-29}"
refserv=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
"$refserv" --init-demo "$folder/demo" >"$folder/output.txt" 2>&1 || {
  cat "$folder/output.txt"
  exit 1
}
printf '%s\n' "$refserv" >"$folder/program"
