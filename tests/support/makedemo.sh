#!/bin/sh
# The run's demo data folder, made once before the test programs that copy it
# (the setup test of the fixture "demo"):
#   makedemo.sh VQ7REFSERV FOLDER
# FOLDER/demo is what "VQ7REFSERV --init-demo" made, FOLDER/output.txt what it
# printed, FOLDER/program the program that made them, written last: a folder
# without it is incomplete, and the tests make a demo of their own.
set -e
refserv=$1
folder=$2
rm -rf "$folder"
mkdir -p "$folder"
"$refserv" --init-demo "$folder/demo" >"$folder/output.txt" 2>&1 || {
  cat "$folder/output.txt"
  exit 1
}
printf '%s\n' "$refserv" >"$folder/program"
