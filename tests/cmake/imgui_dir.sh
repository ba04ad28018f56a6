# Which Dear ImGui a build folder compiles: configures scratch build folders of this source tree
# one or more times with fake ImGui folders named by the environment and by -DIMGUI_DIR, and checks
# which folder the generated build reads its ImGui sources from.
# Arguments: the source tree, the cmake program.
set -euo pipefail

source_dir=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Fake checkouts: the files the build names, all empty. Nothing is compiled.
for name in A B; do
  mkdir -p "$work/$name/backends"
  touch "$work/$name/"{imgui.h,imgui.cpp,imgui_draw.cpp,imgui_tables.cpp,imgui_widgets.cpp} \
    "$work/$name/backends/"{imgui_impl_sdl2.cpp,imgui_impl_opengl3.cpp}
done
mkdir -p "$work/empty"

# One configure of build folder $1: the environment's IMGUI_DIR is $2 and -DIMGUI_DIR is $3, each
# a fake's name or - for none. Output lands in $1.log.
configure() {
  local build=$1 env_dir=$2 def_dir=$3
  local args=(-S "$source_dir" -B "$build" -G Ninja -DBUILD_TESTING=OFF -DNETSANDBOX_BENCHMARKS=OFF)
  [ "$def_dir" = - ] || args+=("-DIMGUI_DIR=$work/$def_dir")
  if [ "$env_dir" = - ]; then
    env -u IMGUI_DIR "$cmake" "${args[@]}" >>"$build.log" 2>&1
  else
    IMGUI_DIR=$work/$env_dir "$cmake" "${args[@]}" >>"$build.log" 2>&1
  fi
}

# The fakes that the generated build names anywhere (sources, include paths), e.g. "A" or "A B".
built_from() {
  local name found=()
  for name in A B; do
    grep -qF -e "$work/$name/" -e "$work/$name " "$1/build.ninja" && found+=("$name")
  done
  echo "${found[*]}"
}

# A case: configures named by "env,-D" pairs in order, then the one fake expected.
check() {
  local label=$1 steps=$2 expected=$3 build step
  build=$work/build-$(echo "$label" | tr -c 'a-zA-Z0-9' _)
  for step in $steps; do
    configure "$build" "${step%,*}" "${step#*,}" || fail "$label: configure $step failed: $(cat "$build.log")"
  done
  local got
  got=$(built_from "$build")
  [ "$got" = "$expected" ] || fail "$label: builds Dear ImGui from \"$got\", expected \"$expected\""
  echo "ok: $label: $expected"
}

#       label                                        configures (env,-D)  ImGui built
check "the environment names another folder"         "A,- B,-"            B
check "-DIMGUI_DIR switches"                         "A,- A,B"            B
check "an unchanged environment keeps -DIMGUI_DIR"   "A,- A,B A,-"        B
check "-DIMGUI_DIR wins over the environment"        "A,B"                B
check "-DIMGUI_DIR stays without the environment"    "-,A -,-"            A
check "an emptied environment keeps the folder"      "A,- -,-"            A
check "back and forth"                               "A,- B,- A,-"        A
check "a trailing slash is the same folder"          "A,- A/,-"           A

# A folder without imgui.h stops the configure with a message naming it; the build folder goes on
# with the last good one once the environment names one again.
build=$work/build-missing
configure "$build" A -
if configure "$build" empty -; then fail "a folder without imgui.h was accepted"; fi
grep -qF "No imgui.h in $work/empty" "$build.log" || fail "the error does not name $work/empty: $(cat "$build.log")"
configure "$build" A - || fail "no recovery after the missing folder: $(cat "$build.log")"
[ "$(built_from "$build")" = A ] || fail "after the missing folder: builds from \"$(built_from "$build")\""
echo "ok: a folder without imgui.h is refused by name"
