#!/usr/bin/env bash
# coreutils' spelling of fold, cut and wc -L turned into termcols': the options only,
# where termcols spells the same thing otherwise; everything else passes unchanged, so
# that an option termcols lacks is refused by termcols itself.
#
#   bash adapter.sh fold|cut|wc ARG...
#
# TERMCOLS_PROGRAM names the termcols command; TERMCOLS_HAS lists what it spells as
# coreutils does (fold-bytes, cut-bytes: its own -b), which then is not rewritten.
set -u
program=$1
shift
has() { case " ${TERMCOLS_HAS:-} " in *" $1 "*) return 0 ;; esac; return 1; }

args=()
bytes() { if has cut-bytes; then args+=(-b "$1"); else args+=(--encoding=narrow -c "$1"); fi; }
case $program in
  fold) # -b, --bytes: one column a byte is termcols' narrow encoding
    command="fold"
    while [ $# -gt 0 ]; do
      case $1 in
        --) args+=("$@"); break ;;
        -b | --b | --by | --byt | --byte | --bytes) if has fold-bytes; then args+=("$1"); else args+=(--encoding=narrow); fi ;;
        *) args+=("$1") ;;
      esac
      shift
    done ;;
  cut) # -b LIST: the columns of the narrow encoding
    command="cut"
    while [ $# -gt 0 ]; do
      case $1 in
        --) args+=("$@"); break ;;
        -b | --b | --by | --byt | --byte | --bytes)
          if [ $# -gt 1 ]; then bytes "$2"; shift; else args+=("$1"); fi ;;
        -b?*) bytes "${1#-b}" ;;
        --b=* | --by=* | --byt=* | --byte=* | --bytes=*) bytes "${1#*=}" ;;
        *) args+=("$1") ;;
      esac
      shift
    done ;;
  wc) # -L, --max-line-length: width --max
    command=width
    for a; do
      case $a in
        -L | --max-line-length) args+=(--max) ;;
        *) args+=("$a") ;;
      esac
    done ;;
  *) echo "adapter.sh: fold, cut or wc, not '$program'" >&2; exit 2 ;;
esac
exec "$TERMCOLS_PROGRAM" "$command" "${args[@]}"
