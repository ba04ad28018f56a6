# The Debian package, made by CPack from the existing build folder: its control fields and files,
# the same tree from cmake --install, a valid desktop entry naming the installed program and icon,
# and the installed binary (unpacked with dpkg -x into a temporary root) started from a temporary
# directory, answering a click and ending cleanly.
# Arguments: the built program (for lib.sh), the build folder, the cpack and cmake programs.
source "$(dirname "$0")/lib.sh"
need_display

build_dir=$2
cpack=$3
cmake=$4
for tool in dpkg dpkg-deb desktop-file-validate rsvg-convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup"
done

# What an install holds, relative to its prefix; nothing else may land there.
installed_files="bin/netsandbox
share/applications/netsandbox.desktop
share/icons/hicolor/scalable/apps/netsandbox.svg"

files_under() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }

expect_tree() {
  local label=$1 prefix=$2 got
  got=$(files_under "$prefix")
  [ "$got" = "$installed_files" ] || fail "$label holds:
$got
expected:
$installed_files"
  [ -x "$prefix/bin/netsandbox" ] || fail "$label: bin/netsandbox is not executable"
}

#-----------------------------------------------------------------------------
# Packaging and installing from the build folder
#-----------------------------------------------------------------------------
# Both rewrite the build folder's install_manifest.txt, which may list a real install of the
# user's: it is put back afterwards.
manifest=$build_dir/install_manifest.txt
[ -e "$manifest" ] && cp -p "$manifest" "$work/install_manifest.txt"
packed=0
installed=0
(cd "$build_dir" && "$cpack" -B "$work/package") >"$artifacts/cpack.log" 2>&1 || packed=$?
"$cmake" --install "$build_dir" --prefix "$work/prefix" >"$artifacts/install.log" 2>&1 || installed=$?
if [ -e "$work/install_manifest.txt" ]; then cp -p "$work/install_manifest.txt" "$manifest"
else rm -f "$manifest"; fi
[ "$packed" -eq 0 ] || fail "cpack failed (see $artifacts/cpack.log)"
[ "$installed" -eq 0 ] || fail "cmake --install failed (see $artifacts/install.log)"

#-----------------------------------------------------------------------------
# The package
#-----------------------------------------------------------------------------
debs=("$work"/package/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}
dpkg-deb --info "$deb" >"$artifacts/control.txt"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = netsandbox ] || fail "package name \"$(field Package)\""
version=$(field Version)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version \"$version\" is not major.minor.patch"
[ "$(basename "$deb")" = "netsandbox_${version}_$(dpkg --print-architecture).deb" ] \
  || fail "file name $(basename "$deb") does not follow Debian's package_version_arch.deb"
for name in Maintainer Section Description; do
  [ -n "$(field "$name")" ] || fail "empty $name field"
done
field Maintainer | grep -q '@' && fail "the maintainer field holds an address: $(field Maintainer)"
[ "$(field Description | wc -l)" -gt 1 ] || fail "the description has no long part"

# Dependencies: dpkg-shlibdeps's (SDL2, the C++ run-time) and the libGL that SDL loads at run time.
depends=$(field Depends)
depends_names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
for needed in libsdl2-2.0-0 libstdc++6 libc6 libgl1; do
  grep -qxF "$needed" <<<"$depends_names" || fail "Depends lacks $needed: $depends"
done
grep -q libasan <<<"$depends_names" && fail "the package was made from a sanitizer build: $depends"

root=$work/root
dpkg -x "$deb" "$root"
expect_tree "the package under /usr" "$root/usr"
ldd "$root/usr/bin/netsandbox" | grep 'not found' && fail "the installed binary misses libraries"

# cmake --install lays out the same tree under any prefix.
expect_tree "cmake --install's prefix" "$work/prefix"

#-----------------------------------------------------------------------------
# Desktop entry and icon
#-----------------------------------------------------------------------------
desktop=$root/usr/share/applications/netsandbox.desktop
desktop-file-validate "$desktop" >"$artifacts/desktop-file-validate.log" 2>&1 \
  || fail "desktop-file-validate: $(cat "$artifacts/desktop-file-validate.log")"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = netsandbox ] || fail "Exec=$(entry Exec) does not start the installed program"
[ "$(entry Icon)" = netsandbox ] || fail "Icon=$(entry Icon) does not name the installed icon"

# The icon renders to something visible: at least a quarter of a 48 px square is opaque.
rsvg-convert -w 48 -h 48 "$root/usr/share/icons/hicolor/scalable/apps/netsandbox.svg" \
  -o "$artifacts/icon-48.png" || fail "the icon does not render"
opaque=$(convert "$artifacts/icon-48.png" -alpha extract -threshold 50% -format '%[fx:int(mean*w*h)]' info:)
[ "$opaque" -ge $((48 * 48 / 4)) ] || fail "the icon renders $opaque opaque pixels of $((48 * 48))"

#-----------------------------------------------------------------------------
# The installed program
#-----------------------------------------------------------------------------
# lib.sh starts $app in its temporary working directory, where imgui.ini lands.
app=$root/usr/bin/netsandbox
start_app
[ "$(readlink -f "/proc/$app_pid/exe")" = "$(readlink -f "$app")" ] || fail "not the installed binary running"
wm_class=$(xprop -id "$window" WM_CLASS)
grep -qF "\"$(entry StartupWMClass)\"" <<<"$wm_class" \
  || fail "StartupWMClass=$(entry StartupWMClass) does not match the window's $wm_class"
click 66 61 # "Add Computer"
wait_line "id: 1"
screenshot installed
close_app
[ -s "$work/imgui.ini" ] || fail "no imgui.ini in the working directory"
[ -z "$(find "$root" "$work/prefix" -name imgui.ini)" ] || fail "imgui.ini written beside the installed files"
echo "ok: $(basename "$deb") ($(stat -c %s "$deb") bytes) installs bin/, share/applications, the icon; ran, id: 1, exit 0"
