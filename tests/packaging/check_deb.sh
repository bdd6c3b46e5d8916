#!/bin/sh
# check_deb.sh CPACK BUILD_DIR VERSION: makes the Debian package from the build folder
# into a fresh directory and checks its name, control fields and files.
set -eu
cpack=$1 build=$2 version=$3
out=$(mktemp -d "${TMPDIR:-/tmp}/tavrelle-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
fail() {
  echo "check_deb: $*" >&2
  exit 1
}

(cd "$build" && "$cpack" -G DEB -B "$out" >"$out/cpack.log" 2>&1) || {
  cat "$out/cpack.log"
  fail "cpack failed"
}
arch=$(dpkg --print-architecture)
deb=$out/tavrelle_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavrelle ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
depends=$(field Depends)
for dep in libqt6widgets6 libqt6charts6 libcsv3 libnlopt0 libsigrokcxx4 libstdc++6 libc6 qt6-qpa-plugins; do
  case ", $depends," in
    *", $dep "* | *", $dep,"*) ;;
    *) fail "Depends lacks $dep: $depends" ;;
  esac
done
# An extended description: a summary line and at least one more.
[ "$(field Description | wc -l)" -gt 2 ] || fail "no extended description"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/tavrelle ./usr/bin/tavrelle-cli ./usr/libexec/tavrelle/tavrelle-meter-helper \
  ./usr/share/tavrelle/MyHelp.txt \
  ./usr/share/applications/tavrelle.desktop ./usr/share/icons/hicolor/scalable/apps/tavrelle.svg \
  ./usr/share/metainfo/org.tavrelle.Tavrelle.metainfo.xml \
  ./usr/share/man/man1/tavrelle.1.gz ./usr/share/man/man1/tavrelle-cli.1.gz \
  ./usr/share/doc/tavrelle/copyright ./usr/share/doc/tavrelle/changelog.gz; do
  echo "$files" | grep -qx "$f" || fail "the package lacks $f"
done
if echo "$files" | grep -q 'RFinit'; then fail "the package holds a state file"; fi

dpkg-deb -x "$deb" "$out/root"
for program in bin/tavrelle bin/tavrelle-cli libexec/tavrelle/tavrelle-meter-helper; do
  info=$(file -b "$out/root/usr/$program")
  case $info in
    *"not stripped"*) fail "$program is not stripped: $info" ;;
    *stripped*) ;;
    *) fail "$program: $info" ;;
  esac
done
[ "$("$out/root/usr/bin/tavrelle-cli" --version)" = "tavrelle-cli $version" ] || fail "tavrelle-cli --version"
echo "check_deb: $(basename "$deb") is complete"
