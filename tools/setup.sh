#!/usr/bin/env bash
# Installs everything the build and the tests need, with pinned versions and checked hashes.
# Idempotent: a second run only checks what is there. Never touches the machine's apt sources.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/.deps"
mkdir -p "$deps"

system_packages=(
  cmake pkg-config ninja-build
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev
  libxrandr-dev libxcursor-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
  zlib1g-dev libgtest-dev
  xvfb xdotool python3-onnx python3-numpy fluidsynth fluid-soundfont-gm locales patch
  libfftw3-dev libsoxr-dev # benchmarks only: FFTW and soxr as the yardsticks of our FFT and resampler
)

missing=()
for p in "${system_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# A comma-decimal locale for the tests that show number parsing ignores the process locale.
locale -a 2>/dev/null | grep -qi '^de_DE.utf8$' || localedef -i de_DE -f UTF-8 de_DE.UTF-8

# Packages taken from the next Debian release, fetched through a private apt state.
declare -A debs=(
  [juce-modules-source-data_8.0.6+ds-2_all.deb]=ecc4a578b6927a59b7805839a955697242a4848a66fbe9ac99c9405cb7df3b91
  [juce-modules-source_8.0.6+ds-2_amd64.deb]=a57ea8fd7b7c9e213b04737c8f28cee7a4fdb0930fce16dae28f822965a5872e
  [libonnxruntime-dev_1.21.0+dfsg-1_amd64.deb]=14f7d959d5deacbcf1504830d4189f91fc67382b399ed9ae9d3aa9c4050ced08
)
ort_tgz=onnxruntime-node-1.30.0.tgz
ort_tgz_sha=6e3390d6b783e7be946fad629292799da28d0b42f84856e50d2c1b0383291e75
ort_lib_sha=ffb75a925ba05e47b235bb66e3e3911714a80b328a9c9425539feb204aa32a23

check() { [ -f "$1" ] && echo "$2  $1" | sha256sum --quiet -c - >/dev/null 2>&1; }

# The interface's typeface (SIL Open Font License): three static weights and the licence text, taken
# out of the npm tarball (its scripts never run). Checked on every run, so it lands on machines that
# were set up before the typeface was needed.
fonts_tgz=expo-google-fonts-space-grotesk-0.4.1.tgz
fonts_tgz_sha=44757e49efef16db2fbecaaaa3201086dc7bba0def7221b794296bb9e6943795
declare -A fonts=(
  [SpaceGrotesk-Regular.ttf]="400Regular/SpaceGrotesk_400Regular.ttf 637578d47b0e70e02b3eb5056847dd9add17bd683234d28f5d11a6cf66ff2725"
  [SpaceGrotesk-Medium.ttf]="500Medium/SpaceGrotesk_500Medium.ttf d8135bce6603398f3d0cdb478a018d7fa869b0168d037a9408cad23e030bfa7a"
  [SpaceGrotesk-Bold.ttf]="700Bold/SpaceGrotesk_700Bold.ttf 8fb63865c6afd083723dc1775548306b7751f20397bebcb79646032c598c81b9"
  [SpaceGrotesk-OFL.txt]="LICENSE_FONT 564ce565c371c5e5bbf286006565a7c9aa55a9f56e7ca58d56e05d649dd61a72"
)
fonts_ok=1
for f in "${!fonts[@]}"; do check "$deps/fonts/$f" "${fonts[$f]#* }" || fonts_ok=0; done
if [ $fonts_ok = 0 ]; then
  mkdir -p "$deps/dl" "$deps/fonts"
  if ! check "$deps/dl/$fonts_tgz" "$fonts_tgz_sha"; then
    (cd "$deps/dl" && npm pack --silent @expo-google-fonts/space-grotesk@0.4.1 >/dev/null)
  fi
  check "$deps/dl/$fonts_tgz" "$fonts_tgz_sha" || { echo "setup: hash mismatch for $fonts_tgz" >&2; exit 1; }
  for f in "${!fonts[@]}"; do
    tar -xzf "$deps/dl/$fonts_tgz" -O "package/${fonts[$f]%% *}" > "$deps/fonts/$f"
    check "$deps/fonts/$f" "${fonts[$f]#* }" || { echo "setup: hash mismatch for $f" >&2; exit 1; }
  done
fi

# Reviewed fixes to the unpacked JUCE sources, applied once each (runs on every call, so a copy
# unpacked before a fix was added gets it too). The build uses these files in place.
apply_patches() {
  local modules="$deps/debian13/usr/share/juce/modules" p
  [ -d "$modules" ] || return 0
  for p in "$root"/tools/patches/*.patch; do
    [ -f "$p" ] || continue
    if patch -p1 -d "$modules" --dry-run -R -s -f < "$p" >/dev/null 2>&1; then continue; fi
    patch -p1 -d "$modules" --forward -s < "$p" || { echo "setup: cannot apply $(basename "$p")" >&2; exit 1; }
  done
}

stamp="$deps/unpacked.ok"
apply_patches
if [ -f "$stamp" ] && [ -f "$deps/ort/libonnxruntime.so.1" ] && check "$deps/ort/libonnxruntime.so.1" "$ort_lib_sha"; then
  exit 0
fi

apt_root="$deps/apt"
mkdir -p "$apt_root/etc/apt/sources.list.d" "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$deps/dl"
cat > "$apt_root/etc/apt/sources.list.d/trixie.sources" <<SRC
Types: deb
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
apt_opts=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$apt_root/etc/apt/sources.list.d"
          -o "Dir::State::Lists=$apt_root/lists" -o "Dir::Cache=$apt_root/cache" -o APT::Sandbox::User=root)

need_download=0
for f in "${!debs[@]}"; do check "$deps/dl/$f" "${debs[$f]}" || need_download=1; done
if [ $need_download = 1 ]; then
  apt-get "${apt_opts[@]}" update -qq
  (cd "$deps/dl" && apt-get "${apt_opts[@]}" download juce-modules-source-data=8.0.6+ds-2 \
      juce-modules-source=8.0.6+ds-2 libonnxruntime-dev=1.21.0+dfsg-1 >/dev/null)
fi
for f in "${!debs[@]}"; do
  check "$deps/dl/$f" "${debs[$f]}" || { echo "setup: hash mismatch for $f" >&2; exit 1; }
done

rm -rf "$deps/debian13"
for f in "${!debs[@]}"; do dpkg -x "$deps/dl/$f" "$deps/debian13"; done

# The inference runtime: taken out of the npm tarball; its install scripts never run.
if ! check "$deps/dl/$ort_tgz" "$ort_tgz_sha"; then
  (cd "$deps/dl" && npm pack --silent onnxruntime-node@1.30.0 >/dev/null)
fi
check "$deps/dl/$ort_tgz" "$ort_tgz_sha" || { echo "setup: hash mismatch for $ort_tgz" >&2; exit 1; }
mkdir -p "$deps/ort"
tar -xzf "$deps/dl/$ort_tgz" -O package/bin/napi-v6/linux/x64/libonnxruntime.so.1 > "$deps/ort/libonnxruntime.so.1"
check "$deps/ort/libonnxruntime.so.1" "$ort_lib_sha" || { echo "setup: hash mismatch for libonnxruntime.so.1" >&2; exit 1; }

apply_patches
touch "$stamp"
echo "setup: dependencies ready in $deps"
