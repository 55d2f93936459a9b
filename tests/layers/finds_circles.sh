#!/usr/bin/env bash
# scripts/layers --check over small source trees: each case writes its files, then expects the check
# to pass (0) or fail (1), and, when given, a text in what it prints.
set -uo pipefail
layers="$1/scripts/layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | expected exit | text expected in the output ("" for none) | files as path:include,include;...
cases=(
    'clean|0|files: no circle|grid/a.h:;grid/a.cpp:a.h;grid/b.h:grid/a.h;grid/b.cpp:b.h,grid/a.h'
    'headers in a circle|1|grid include one another in a circle|grid/a.h:grid/b.h;grid/b.h:a.h'
    'sources in a circle|1|grid include one another in a circle|grid/a.h:;grid/b.h:;grid/a.cpp:a.h,grid/b.h;grid/b.cpp:b.h,grid/a.h'
    'a part of a unit in a circle|1|grid include one another in a circle|grid/a.h:;grid/b.h:;grid/a_print.cpp:a.h,grid/b.h;grid/b.cpp:b.h,grid/a.h'
    'three files in a circle|1|a b c|grid/a.h:grid/b.h;grid/b.h:grid/c.h;grid/c.h:grid/a.h'
    'circle in the runtime|1|runtime include one another|runtime/a.h:runtime/b.h;runtime/b.h:runtime/a.h'
    'circle in a window folder|1|the files of app include one another in a circle|app/a.h:app/b.h;app/b.h:app/a.h'
    'window folders in a circle|1|the folders app table include one another in a circle|app/a.h:table/t.h;table/t.h:app/a.h'
    'a circle of folders names its includes|1|table/t.cpp -> app/a.h|app/a.h:table/t.h;table/t.h:;table/t.cpp:t.h,app/a.h'
    'three window folders in a circle|1|the folders about app print include one another|app/a.cpp:print/p.h;print/p.h:about/w.h;about/w.h:app/a.h;app/a.h:'
    'a window folder and the one it lies in|1|the folders odbc odbc/w include one another|odbc/w/a.h:odbc/f.h;odbc/f.h:odbc/w/a.h'
    'windows over a shared folder|0|folders: no circle|main/k.cpp:app/p.h,table/t.h,print/w.h;table/t.h:app/p.h,print/w.h;print/w.h:app/p.h;app/p.h:'
    'same name in another folder is no circle|0|files: no circle|grid/a.h:odbc/core/a.h;odbc/core/a.h:;grid/a.cpp:a.h'
    'lower layer reaching up|1|grid may not include table|grid/a.h:table/t.h;table/t.h:'
)

failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r name expected text files <<<"$c"
    root="$work/$(tr ' ' '_' <<<"$name")"
    IFS=';' read -ra list <<<"$files"
    for f in "${list[@]}"; do
        path=${f%%:*}
        mkdir -p "$root/$(dirname "$path")"
        : >"$root/$path"
        IFS=',' read -ra includes <<<"${f#*:}"
        for i in "${includes[@]}"; do printf '#include "%s"\n' "$i" >>"$root/$path"; done
    done
    output=$("$layers" --check "$root" 2>&1)
    rc=$?
    if [[ $rc != "$expected" ]]; then
        echo "FAIL $name: exit $rc, expected $expected"$'\n'"$output"
        failed=1
    elif [[ -n $text && $output != *"$text"* ]]; then
        echo "FAIL $name: no \"$text\" in"$'\n'"$output"
        failed=1
    else
        echo "ok   $name"
    fi
done
exit $failed
