#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix, then the program run from
# there (and from a copy of the prefix moved elsewhere) must find its plug-in and its
# image-reader library in lib/horizel/, render, and say where it looked when they are gone.
# The manual page must format without warnings and, like the bash completion, name every
# option that each subcommand's --help lists.
#
#   tests/install/install_tree_test.sh CMAKE BUILD_DIR
set -uo pipefail

cmake=${1:?the cmake program}
build=${2:?the build folder}
dir=$(mktemp -d /tmp/horizel-install-test.XXXXXX)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

prefix="$dir/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$dir/install.log" 2>&1 || {
  cat "$dir/install.log"
  echo "FAIL: cmake --install failed"
  exit 1
}

# 1. The layout.
for file in bin/horizel lib/horizel/horizel.p lib/horizel/horizel_oiio.so lib/horizel/horizel-image-reader \
  share/man/man1/horizel.1.gz share/bash-completion/completions/horizel \
  share/doc/horizel/README.md share/doc/horizel/docs/scene-format.md \
  share/doc/horizel/docs/images/default.png share/doc/horizel/examples/default.json; do
  [ -f "$prefix/$file" ] || fail "nothing installed as $file"
done
extra=$(ls "$prefix/bin" | grep -vx horizel)
[ -z "$extra" ] || fail "bin/ holds more than the program: $extra"

# 2. Run from an unrelated folder, with a scene whose panorama only the image-reader library
# reads (a Radiance HDR of 4x2 pixels, written here).
work="$dir/work"
mkdir -p "$work"
{
  printf '#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n'
  for _ in 1 2 3 4 5 6 7 8; do printf '\x80\x60\x40\x81'; done
} >"$work/sky.hdr"
cat >"$work/scene.json" <<'EOF'
{"render": {"width": 24, "height": 12, "samples": 1},
 "environment": {"file": "sky.hdr"},
 "volumetrics": [{}]}
EOF
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
check_program() {
  local root=$1 what=$2 out
  out=$(cd "$work" && "$root/bin/horizel" info 2>&1)
  [[ $? -eq 0 && "$out" == *"Module   $root/lib/horizel/horizel.p"* ]] ||
    fail "$what: info did not load $root/lib/horizel/horizel.p: $out"
  rm -f "$work/a.png"
  out=$(cd "$work" && "$root/bin/horizel" render scene.json -q -o a.png 2>&1)
  [ $? -eq 0 ] || fail "$what: the render failed: $out"
  [ "$(head -c 8 "$work/a.png" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
    fail "$what: a.png is not a PNG"
  [ "$(png_size "$work/a.png")" = 24x12 ] || fail "$what: a.png is not 24x12"
}
check_program "$prefix" "installed"
mv "$prefix" "$dir/moved"
prefix="$dir/moved"
check_program "$prefix" "installed, then moved"

# 3. Without its files, the program names where it looked.
# FILE (in lib/horizel/) taken away, then `horizel COMMAND...` must end with status 2 and say
# TEXT; WHAT names the case.
without() {
  local file=$1 what=$2 text=$3 out status
  shift 3
  mv "$prefix/lib/horizel/$file" "$dir/"
  out=$(cd "$work" && "$prefix/bin/horizel" "$@" 2>&1)
  status=$?
  [ "$status" -eq 2 ] || fail "a missing $what ended with status $status, not 2"
  [[ "$out" == *"$text"* ]] || fail "a missing $what is not reported as such: $out"
  mv "$dir/$file" "$prefix/lib/horizel/"
}
without horizel-image-reader "image reader" \
  "cannot find the image reader horizel-image-reader, looked for beside the program, then in ../lib/horizel/ from it" \
  render scene.json -q -o a.png
without horizel_oiio.so "image-reader library" \
  "cannot load the image reader $prefix/lib/horizel/horizel_oiio.so" render scene.json -q -o a.png
without horizel.p "plug-in" \
  "looked for as horizel.p beside the program, then in ../lib/horizel/ from it" info

# 4. The manual page formats cleanly and names every subcommand and option of --help.
program="$prefix/bin/horizel"
manual=$(LC_ALL=C MANWIDTH=1000 man --warnings -l "$prefix/share/man/man1/horizel.1.gz" 2>"$dir/man.err")
status=$?
[ "$status" -eq 0 ] || fail "man -l ended with status $status"
[ -s "$dir/man.err" ] && fail "man -l warned: $(cat "$dir/man.err")"
# The options a --help lists: the first word of each line of its Options section.
options_of() {
  "$program" "$@" --help | awk '/^Options:/ { on = 1; next } /^[^ ]/ { on = 0 }
    on && $1 ~ /^-/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
}
commands=$("$program" --help | awk '/^Subcommands:/ { on = 1; next } /^[^ ]/ { on = 0 }
  on && NF { print $1 }')
[ -n "$commands" ] || fail "horizel --help lists no subcommand"
for command in "" $commands; do
  for option in $(options_of $command); do
    [[ "$manual" == *"$option"* ]] ||
      fail "the manual page does not name ${command:-horizel}'s $option"
  done
  [ -z "$command" ] || [[ "$manual" == *"horizel $command"* ]] ||
    fail "the manual page has no section for $command"
done

# 5. The bash completion offers the subcommands and each one's options.
completion="$prefix/share/bash-completion/completions/horizel"
complete_line() {
  # The candidates bash would offer for the words given, the last one being completed.
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _horizel; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
[ "$(complete_line horizel re)" = render ] || fail "horizel re<TAB> is not render"
[ "$(complete_line horizel "" | sort | tr '\n' ' ')" = "$(printf '%s\n' $commands | sort | tr '\n' ' ')" ] ||
  fail "horizel <TAB> does not offer exactly the subcommands: $(complete_line horizel "")"
for command in $commands; do
  offered=" $(complete_line horizel "$command" - | tr '\n' ' ') "
  for option in $(options_of "$command"); do
    [[ "$offered" == *" $option "* ]] || fail "horizel $command -<TAB> does not offer $option"
  done
done
passes=$(complete_line horizel render --passes depth,n | tr '\n' ' ')
[ "$passes" = "depth,normal " ] || fail "--passes depth,n<TAB> offers \"$passes\""
touch "$work/one.json" "$work/two.exr"
files=$(cd "$work" && complete_line horizel render "" | sort | tr '\n' ' ')
[ "$files" = "one.json scene.json " ] || fail "horizel render <TAB> offers \"$files\", not the scenes"
files=$(cd "$work" && complete_line horizel merge -o a.png t | tr '\n' ' ')
[ "$files" = "two.exr " ] || fail "horizel merge <TAB> offers \"$files\", not the pieces"

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "PASS"
