# What the checks in tests/checks share, sourced by each of them: a failure noted and the
# verdict, scratch folders removed at the end, the project's version, and the comparisons that
# several checks make (frames, packages, icons, signatures).
#
#   source "$(dirname "$0")/../support/checks.bash"
#
# Run as a command, it runs one of its functions, for a check of CTest or a test in another
# language: bash tests/support/checks.bash same_frames <frames> <keys> <reference> <command...>
set -u
checks_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
checks=$checks_top/tests/checks
every_byte_keys=$checks_top/tests/support/every-byte.keys

# fail <what>: says what is wrong; the check goes on and fails at its end (passed).
failed=0
fail() {
  echo "$*"
  failed=1
}
# passed <what>: the check's end: says what held, or fails where something did not.
passed() {
  [ "$failed" -eq 0 ] && echo "$*"
  exit "$failed"
}
# skipped <why>: ends the check as skipped (CTest's SKIP_RETURN_CODE).
skipped() {
  echo "skipped: $*"
  exit 77
}

# at_exit <command>: run when the check (or the subshell that gives it) ends, however it ends,
# before those given earlier.
exit_commands=() exit_owner=$BASHPID
at_exit() {
  [ "$exit_owner" = "$BASHPID" ] || exit_commands=() exit_owner=$BASHPID
  exit_commands=("$1" "${exit_commands[@]}")
  trap 'for command in "${exit_commands[@]}"; do eval "$command"; done' EXIT
}
# scratch <variable>: a new empty folder, removed at the end.
scratch() {
  local folder
  folder=$(mktemp -d) || exit 1
  at_exit "rm -rf '$folder'"
  printf -v "$1" '%s' "$folder"
}

project_version() { "$checks_top/packaging/version"; }

# release_key <variable> <home> <expiry>: a throwaway OpenPGP signing key with no passphrase, in
# a new gpg home (GNUPGHOME from then on, its agent stopped at the end); its fingerprint.
release_key() {
  mkdir -m 700 "$2" && export GNUPGHOME=$2 && at_exit "gpgconf --homedir '$2' --kill all 2>/dev/null"
  gpg --batch --passphrase '' --quick-gen-key "oneline release test <release@test.invalid>" \
    ed25519 sign "$3" 2>/dev/null || { echo "gpg cannot make a key"; return 1; }
  printf -v "$1" '%s' "$(gpg --batch --with-colons --list-secret-keys 2>/dev/null |
    awk -F: '$1 == "fpr" { print $10; exit }')"
}

# release_builds <clone>: the release's platforms configured in a clone, without their tests.
release_builds() {
  local preset
  for preset in $("$1/cmake/presets" release); do
    (cd "$1" && cmake --preset "$preset" -DONELINE_TESTS=OFF -DONELINE_CHECKS=) \
      >"$1.log" 2>&1 || { cat "$1.log"; echo "the clone could not configure $preset"; return 1; }
  done
}

# A frame's size (80 columns and a carriage return) and the first frame's line (the player at 30
# facing right, the enemy at 70); frame_facts prints both for the checks in other languages.
frame_bytes=81
first_line="$(printf '%30s(>_>)%35s(*--*)%4s' '' '' '')"
frame_facts() { printf '%s\n%s\n' "$frame_bytes" "$first_line"; }

# readme_command <play|test> [<README.md>]: the Quick start's command that builds and plays the
# game, or builds and runs the whole test suite.
readme_command() {
  local readme=${2:-$checks_top/README.md}
  case $1 in
  play) grep -m1 -E '^cmake -B build .*&& build/oneline$' "$readme" ;;
  test) grep -m1 -E '^cmake -B build .*ctest --test-dir build' "$readme" ;;
  esac
}

# same_frames <frames> <keys> <reference game> <command...>: whether a game shows the very
# frames of the reference game on the same keys, byte for byte. Both read the key file on
# standard input, one key a frame, and their first <frames> frames are compared. The command is
# the game with its emulator (wine, qemu-aarch64-static -L ...), or any command that prints the
# frames a game showed. Says which frame differs first, and how.
same_frames() {
  local frames=$1 keys=$2 reference=$3 dir run size offset frame column short=0
  shift 3
  local bytes=$((frames * frame_bytes))
  scratch dir
  # A run ends once its reader has all it needs (the game then meets a closed pipe), or after a
  # minute; the two run side by side.
  (timeout 60 "$@" <"$keys" 2>/dev/null | head -c "$bytes" >"$dir/tested") &
  (timeout 60 "$reference" <"$keys" 2>/dev/null | head -c "$bytes" >"$dir/reference") &
  wait
  for run in tested reference; do
    size=$(wc -c <"$dir/$run")
    if [ "$size" -lt "$bytes" ]; then
      echo "the $run game printed $((size / frame_bytes)) whole frames, not $frames"
      short=1
    fi
  done
  [ "$short" -eq 0 ] || return 1
  if cmp -s "$dir/tested" "$dir/reference"; then
    echo "the same $frames frames ($bytes bytes) as $reference: $*"
    return 0
  fi
  offset=$(cmp -l "$dir/tested" "$dir/reference" | awk 'NR == 1 { print $1 }')
  frame=$(((offset - 1) / frame_bytes)) column=$(((offset - 1) % frame_bytes))
  show() { tail -c +$((frame * frame_bytes + 1)) "$1" | head -c "$frame_bytes" | cat -v; }
  echo "frame $frame differs from column $column on (of $frames frames; ^M is the carriage return)"
  echo "  $*:"
  echo "    [$(show "$dir/tested")]"
  echo "  $reference:"
  echo "    [$(show "$dir/reference")]"
  return 1
}

# first_frame <command...>: plays a game for two seconds with no keys; its first frame must be
# exactly the first line.
first_frame() {
  local expected=$first_line$'\r' first status out
  scratch out
  timeout 2 "$@" </dev/null >"$out/frames"
  status=$?
  first=$(head -c "$frame_bytes" "$out/frames")
  if [ "$first" != "$expected" ]; then
    echo "the first frame of $* (status $status) is [$(printf '%s' "$first" | cat -v)]"
    echo "                            expected [$(printf '%s' "$expected" | cat -v)]"
    return 1
  fi
  echo "first frame exact: $*"
}

# same_package <file> <other file>: whether two packages (or any two files) are the same byte
# for byte; if not, says where they differ first and, for a .deb, .rpm, tarball or .zip, which
# files inside differ (a .deb's data and control included).
same_package() {
  local a=$1 b=$2 difference work side inner inside
  difference=$(cmp "$a" "$b") && return 0
  echo "$(basename "$a") is not the same: $difference"
  case $a in *.deb | *.rpm | *.tar.gz | *.zip) ;; *) return 1 ;; esac
  scratch work
  for side in a b; do
    mkdir "$work/$side"
    (cd "$work/$side" && cmake -E tar xf "${!side}")
    for inner in "$work/$side"/*.tar.*; do
      [ -e "$inner" ] || continue
      mkdir "${inner%%.tar.*}"
      (cd "${inner%%.tar.*}" && cmake -E tar xf "$inner") && rm "$inner"
    done
  done
  inside=$(diff -rq "$work/a" "$work/b" | sed "s|$work/[ab]/||g")
  echo "${inside:-  the same files inside: their times, owners or order differ}"
  return 1
}

# windows_icon <program.exe>: whether a Windows program's icon is the game's: the icon group in
# its resources (wrestool rebuilds it as an .ico, padding its last icon) is the game's .ico byte
# for byte, every size.
windows_icon() {
  local exe=$1 ico=$checks_top/packaging/icons/oneline.ico extracted
  scratch extracted
  wrestool -x --type=14 "$exe" >"$extracted/icon.ico" 2>&1
  if ! cmp -s -n "$(stat -c %s "$ico")" "$extracted/icon.ico" "$ico" ||
    [ "$(icotool -l "$extracted/icon.ico")" != "$(icotool -l "$ico")" ]; then
    echo "$(basename "$exe")'s icon is not $(basename "$ico"): $(icotool -l "$extracted/icon.ico" 2>&1)"
    return 1
  fi
  echo "$(basename "$exe"): the game's icon, $(icotool -l "$ico" | sed 's/.*--width=\([0-9]*\).*/\1/' | paste -sd' ') px"
}

# authenticode_signed <CA file> <program.exe>...: whether Windows programs carry Authenticode
# signatures that a CA file vouches for, every digest SHA-256 (osslsigncode also accepts SHA-1,
# which current Windows takes for no signature).
authenticode_signed() {
  local ca=$1 program verified digests status=0
  shift
  for program in "$@"; do
    if ! verified=$(osslsigncode verify -CAfile "$ca" -in "$program" 2>&1); then
      echo "$(basename "$program"): no Authenticode signature that $ca vouches for"
      status=1
      continue
    fi
    digests=$(sed -n 's/^Message digest algorithm *: *\([^ ]*\).*/\1/p' <<<"$verified" | sort -u)
    if [ "$digests" != SHA256 ]; then
      echo "$(basename "$program"): its signature's digests are $(echo $digests), not SHA256"
      status=1
    fi
  done
  return "$status"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  "$@"
fi
