#!/bin/bash
# `cmake --install` into a fresh prefix: the programs, their data and the
# desktop entry that opens vexor:// links land where Linux looks for them,
# and the installed client reads the data of its own prefix.
set -u
build="$1"
prefix="$(realpath -m "$2")"
fail() { echo "install check: $*" >&2; exit 1; }

rm -rf "$prefix"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null || fail "cmake --install failed"

for file in bin/vexor bin/vexor-server bin/vexor-bots \
            share/vexor/Configs/station.json share/vexor/Configs/TasksConfig.bin \
            share/vexor/Configs/anim/Avatar.json share/applications/vexor.desktop; do
    [ -s "$prefix/$file" ] || fail "$file is missing"
done
ls "$prefix"/share/vexor/Sounds/*.wav > /dev/null 2>&1 || fail "no sound clips"

entry="$prefix/share/applications/vexor.desktop"
for line in '[Desktop Entry]' 'Type=Application' 'Exec=vexor %u' \
            'MimeType=x-scheme-handler/vexor;'; do
    grep -qxF "$line" "$entry" || fail "vexor.desktop lacks \"$line\""
done
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$entry" || fail "vexor.desktop does not validate"
fi

# A local match, headless: the client names where its content came from.
home="$prefix/home"
mkdir -p "$home"
log="$prefix/client.log"
env -i HOME="$home" XDG_CONFIG_HOME="$home/config" PATH=/usr/bin:/bin \
    "$prefix/bin/vexor" --local --headless --data-dir "$home/data" > "$log" 2>&1 &
client=$!
expected="content from $prefix/share/vexor"
for _ in $(seq 100); do
    grep -qF "$expected" "$log" && break
    kill -0 "$client" 2> /dev/null || break
    sleep 0.1
done
kill "$client" 2> /dev/null
wait "$client" 2> /dev/null
grep -qF "$expected" "$log" || { cat "$log" >&2; fail "the installed client did not read $prefix/share/vexor"; }
echo "install check: ok"
