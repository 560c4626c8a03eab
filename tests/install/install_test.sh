#!/usr/bin/env bash
# An installed copy: the files land where a desktop looks for them, the desktop entry and the
# AppStream data validate, and the installed kalimo-tool keeps its data in the user's data folder.
# install_test.sh BUILD_DIR [deb]   (with "deb" the Debian package is built and read back instead)
set -euo pipefail
build=$1
mode=${2:-install}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [[ "$mode" == deb ]]; then
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
  deb=$(ls "$work"/out/kalimo_*.deb 2>/dev/null | head -1)
  [[ -n "$deb" ]] || fail "no package written"
  info=$(dpkg-deb -I "$deb")
  grep -q '^ Package: kalimo$' <<<"$info" || fail "package name"
  grep -Eq '^ Depends: .*libqt6widgets6' <<<"$info" || fail "library dependencies from shlibdeps: $info"
  grep -Eq '^ Depends: .*libqt6webenginewidgets6' <<<"$info" || fail "the web module's libraries in the dependencies: $info"
  grep -Eq '^ Depends: .*fonts-wqy-microhei' <<<"$info" || fail "font dependency"
  list=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/kalimo ./usr/bin/kalimo-tool ./usr/lib/kalimo/libkalimo_web.so ./usr/share/applications/kalimo.desktop \
           ./usr/share/icons/hicolor/scalable/apps/kalimo.svg ./usr/share/metainfo/org.kalimo.Kalimo.metainfo.xml \
           "./usr/share/kalimo/Data/屏保相册/演示相册.sc_" "./usr/share/kalimo/Data/主题/春日花园.Theme_"; do
    grep -qF " $f" <<<"$list" || fail "package lacks $f"
  done
  if [[ -f "$build/app/ruffle/ruffle.js" ]]; then
    grep -Eq '^-.* \./usr/share/kalimo/ruffle/ruffle\.js$' <<<"$list" || fail "package lacks Ruffle as a file: $(grep ruffle <<<"$list" | head -3)"
    grep -Eq '^-.* \./usr/share/kalimo/ruffle/[0-9a-f]+\.wasm$' <<<"$list" || fail "package lacks Ruffle's .wasm"
  fi
  echo "package $(basename "$deb") ok"
  exit 0
fi

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
root="$work/root/usr"
for f in bin/kalimo bin/kalimo-tool lib/kalimo/libkalimo_web.so share/applications/kalimo.desktop share/metainfo/org.kalimo.Kalimo.metainfo.xml \
         share/icons/hicolor/scalable/apps/kalimo.svg share/icons/hicolor/48x48/apps/kalimo.png \
         share/icons/hicolor/128x128/apps/kalimo.png share/icons/hicolor/256x256/apps/kalimo.png \
         share/man/man1/kalimo.1 share/man/man1/kalimo-tool.1 share/fontconfig/conf.avail/65-kalimo-fonts.conf \
         "share/kalimo/Data/相册模板/演示模板.ef_" "share/kalimo/Data/屏保相册/演示相册.sc_" \
         "share/kalimo/Data/主题/春日花园.Theme_" "share/kalimo/Data/主题/星空夜曲.Theme_"; do
  [[ -f "$root/$f" ]] || fail "not installed: $f"
done
# Without Ruffle an installed copy names what a package user can do, not the sources' script.
advice=$(KALIMO_RUFFLE_DIR="$work/none" QT_QPA_PLATFORM=offscreen HOME="$work/home" "$root/bin/kalimo-tool" flash probe 2>&1 || true)
grep -q '软件包' <<<"$advice" || fail "no package advice without Ruffle: $advice"
! grep -q 'install-ruffle' <<<"$advice" || fail "package user sent to the sources' script: $advice"
# Ruffle, when the build has it, as files of the installed copy (not a link back into the build).
if [[ -f "$build/app/ruffle/ruffle.js" ]]; then
  for f in ruffle.js package.json; do
    [[ -f "$root/share/kalimo/ruffle/$f" && ! -L "$root/share/kalimo/ruffle/$f" ]] || fail "Ruffle not installed as files: $f"
  done
  [[ ! -L "$root/share/kalimo/ruffle" ]] || fail "Ruffle installed as a link"
  ls "$root"/share/kalimo/ruffle/*.wasm >/dev/null 2>&1 || fail "Ruffle's .wasm not installed"
else
  echo "no Ruffle in the build: its installation not checked"
fi
# Nothing lands beside the programs: their folder is read-only for users.
[[ -z "$(find "$root/bin" -mindepth 1 ! -name kalimo ! -name kalimo-tool)" ]] || fail "extra files in bin/"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/share/applications/kalimo.desktop" || fail "desktop entry"
else
  echo "desktop-file-validate absent: desktop entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/share/metainfo/org.kalimo.Kalimo.metainfo.xml" >"$work/as.log" 2>&1 ||
    { cat "$work/as.log" >&2; fail "metainfo"; }
else
  echo "appstreamcli absent: metainfo not validated"
fi

# The man page lists every command that --help lists.
"$root/bin/kalimo-tool" --help | sed -n 's/^  kalimo-tool \([a-z-]*\).*/\1/p' | sort -u >"$work/help"
sed -n 's/^\.B kalimo\\-tool \([a-z\\-]*\).*/\1/p' "$root/share/man/man1/kalimo-tool.1" | sed 's/\\-/-/g' | sort -u >"$work/man"
diff "$work/help" "$work/man" || fail "man page and --help differ"

# The installed tool with a private home and no KALIMO_HOME: data in ~/.local/share/kalimo.
home="$work/home"
mkdir -p "$home"
album="$home/.local/share/kalimo/Data/屏保相册/演示相册.sc_"
out=$(env -u KALIMO_HOME -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
      "$root/bin/kalimo-tool" render "$album" --digest --frames 1-20 --seed 1) || fail "render of the demo album: $out"
grep -q '^digest ' <<<"$out" || fail "render printed: $out"
[[ -f "$home/.local/share/kalimo/Data/相册模板/演示模板.ef_" ]] || fail "demo template not copied in"
# A new user makes a theme from a shipped template.
for t in 春日花园 星空夜曲; do
  out=$(env -u KALIMO_HOME -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
        "$root/bin/kalimo-tool" theme install "$home/.local/share/kalimo/Data/主题/$t.Theme_" --name "$t" --no-apply 2>&1) ||
    fail "theme install from the shipped template $t: $out"
done
[[ -z "$(find "$root" -newer "$work/install.log" -type f)" ]] || fail "the run wrote into the installed tree"
# A demo album the user deleted does not come back.
rm "$album"
env -u KALIMO_HOME -u XDG_DATA_HOME HOME="$home" "$root/bin/kalimo-tool" render "$album" --digest --frames 1-2 >/dev/null 2>&1 || true
[[ ! -e "$album" ]] || fail "deleted demo album came back"
echo "install ok"
