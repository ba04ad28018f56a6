# The Debian package, made by CPack from the existing build folder: its control fields and files,
# lintian's verdict, the same tree from cmake --install, a valid desktop entry naming the installed
# program and icon, AppStream metadata, the manual page, the copyright file and changelog, and the
# installed binary (unpacked with dpkg -x into a temporary root) started from a temporary
# directory, answering a click and ending cleanly.
# Arguments: the built program (for lib.sh), the build folder, the cpack and cmake programs.
source "$(dirname "$0")/lib.sh"
need_display

build_dir=$2
cpack=$3
cmake=$4
for tool in dpkg dpkg-deb desktop-file-validate rsvg-convert lintian appstreamcli man update-mime-database; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup"
done

# What an install holds, relative to its prefix; nothing else may land there.
installed_files="bin/netsandbox
share/applications/netsandbox.desktop
share/doc/netsandbox/changelog.gz
share/doc/netsandbox/copyright
share/icons/hicolor/scalable/apps/netsandbox.svg
share/man/man1/netsandbox.1.gz
share/metainfo/invalid.netsandbox.netsandbox.metainfo.xml
share/mime/packages/netsandbox.xml
share/netsandbox/examples/1-two-computers-on-a-cable.netsandbox
share/netsandbox/examples/2-a-switched-lan.netsandbox
share/netsandbox/examples/3-two-networks-and-a-router.netsandbox
share/netsandbox/examples/4-three-networks-two-routers.netsandbox
share/netsandbox/examples/5-a-web-page-across-two-routers.netsandbox
share/netsandbox/examples/6-dhcp-and-dns.netsandbox"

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
# The project's role address, naming no person.
maintainer_form='^netsandbox developers <[^[:space:]@<>]+@[^[:space:]@<>]+>$'
[[ $(field Maintainer) =~ $maintainer_form ]] \
  || fail "the maintainer field is not \"netsandbox developers <address>\": $(field Maintainer)"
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

# Debian's own checker: no error, no warning. A tag may only be overridden with a comment line
# right above the override saying why.
lintian_status=0
lintian --fail-on error,warning "$deb" >"$artifacts/lintian.log" 2>&1 || lintian_status=$?
complaints=$(grep -E '^[EW]: ' "$artifacts/lintian.log" || true)
[ "$lintian_status" -eq 0 ] && [ -z "$complaints" ] \
  || fail "lintian (status $lintian_status): $(cat "$artifacts/lintian.log")"
overrides=$root/usr/share/lintian/overrides/netsandbox
if [ -e "$overrides" ]; then
  awk '/^#/ { reason = 1; next } NF && !reason { print; bad = 1 } { reason = 0 } END { exit bad }' \
    "$overrides" >"$work/unexplained" || fail "lintian overrides without a reason: $(cat "$work/unexplained")"
fi

#-----------------------------------------------------------------------------
# Documentation
#-----------------------------------------------------------------------------
doc=$root/usr/share/doc/netsandbox
# The changelog's latest entry is this version, signed by the maintainer.
changelog=$(gzip -dc "$doc/changelog.gz") || fail "changelog.gz does not decompress"
[[ $(head -n1 <<<"$changelog") == "netsandbox ($version) "* ]] \
  || fail "the changelog starts with \"$(head -n1 <<<"$changelog")\", not version $version"
grep -m1 '^ -- ' <<<"$changelog" | grep -qF -- " -- $(field Maintainer)  " \
  || fail "the changelog's latest entry is not signed by $(field Maintainer)"
# Machine-readable copyright: our licence and that of Dear ImGui, which is linked in.
head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright file is not in the machine-readable format"
grep -qx 'Copyright: 2014-2025 Omar Cornut' "$doc/copyright" || fail "the copyright file lacks Dear ImGui's notice"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file lacks the MIT (Expat) licence text"

# The manual page renders without a complaint from groff, for this version.
man_page=$root/usr/share/man/man1/netsandbox.1.gz
man --warnings -E UTF-8 -l -Tutf8 -Z "$man_page" >/dev/null 2>"$artifacts/man-warnings.log" \
  && [ ! -s "$artifacts/man-warnings.log" ] || fail "man -l: $(cat "$artifacts/man-warnings.log")"
MANWIDTH=80 man -l "$man_page" >"$artifacts/netsandbox.1.txt" 2>/dev/null
grep -q "^netsandbox $version " "$artifacts/netsandbox.1.txt" || fail "the manual page is not for version $version"
for heading in NAME SYNOPSIS DESCRIPTION OUTPUT "EXIT STATUS" FILES; do
  grep -qx "$heading" "$artifacts/netsandbox.1.txt" || fail "the manual page has no $heading section"
done

# AppStream: valid, for the installed desktop entry, this version and the README's screenshot.
appstreamcli validate-tree --no-net "$root" >"$artifacts/appstream.log" 2>&1 \
  && ! grep -qE '^ *[EW]: ' "$artifacts/appstream.log" || fail "appstreamcli: $(cat "$artifacts/appstream.log")"
metainfo=$root/usr/share/metainfo/invalid.netsandbox.netsandbox.metainfo.xml
tag() { sed -n "s|.*<$1[^>]*>\\(.*\\)</$1>.*|\\1|p" "$metainfo" | head -n1; }
[ "$(tag launchable)" = netsandbox.desktop ] || fail "the metainfo launches \"$(tag launchable)\""
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
caption=$(sed -n 's|^!\[\(.*\)\](docs/screenshot.png)$|\1|p' "$repo/README.md")
[ -n "$caption" ] && [ "$(tag caption)" = "$caption" ] || fail "the screenshot's caption \"$(tag caption)\" is not the README's \"$caption\""

#-----------------------------------------------------------------------------
# Desktop entry and icon
#-----------------------------------------------------------------------------
desktop=$root/usr/share/applications/netsandbox.desktop
desktop-file-validate "$desktop" >"$artifacts/desktop-file-validate.log" 2>&1 \
  || fail "desktop-file-validate: $(cat "$artifacts/desktop-file-validate.log")"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = "netsandbox %f" ] || fail "Exec=$(entry Exec) does not start the installed program with the file"
[ "$(entry MimeType)" = "application/x-netsandbox;" ] || fail "MimeType=$(entry MimeType) is not the network file's"

# The network file's MIME type: shared-mime-info takes it (into a copy of the installed tree) and
# matches *.netsandbox to it.
cp -r "$root/usr/share/mime" "$work/mime"
update-mime-database "$work/mime" >"$artifacts/update-mime-database.log" 2>&1 \
  || fail "update-mime-database: $(cat "$artifacts/update-mime-database.log")"
grep -qxF '50:application/x-netsandbox:*.netsandbox' "$work/mime/globs2" \
  || fail "the MIME database matches no *.netsandbox: $(cat "$work/mime/globs2")"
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
echo "ok: $(basename "$deb") ($(stat -c %s "$deb") bytes): lintian clean, installs bin/, the desktop entry, icon, metainfo, manual page, copyright and changelog; ran, id: 1, exit 0"
