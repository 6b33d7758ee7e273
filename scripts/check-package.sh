#!/usr/bin/env bash
# Builds the Debian package (build-package/, `cpack -G DEB`) and tries it on a fresh Debian 12:
# a minimal root made with debootstrap, where `apt-get install ./horizel_*.deb` must bring
# every library the package needs, `horizel render -o a.png` must render the default scene
# and `man horizel` must show the manual page. Run as root, with the Debian mirror reachable;
# it takes minutes, and is not part of the test suite.
#
#   scripts/check-package.sh [ROOT]
#
# ROOT is the folder the Debian root is made in (default: a new folder under /tmp), removed
# afterwards unless HORIZEL_KEEP_ROOT=1. The rendered picture is copied to
# build-package/check-package/a.png (with sky.png, a panorama read through the image-reader
# library, and tiles.png, an installed example), the manual page as shown to man.txt.
# Exit status: 0 when all of it worked, 1 otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mirror=${HORIZEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "check-package: run as root (debootstrap and chroot)" >&2; exit 1; }

"$here/scripts/install-deps.sh"
"$here/scripts/install-packages.sh" debootstrap

# 1. The package.
cd "$here"
cmake --preset package >/dev/null
cmake --build --preset package --parallel "${HORIZEL_JOBS:-$(nproc)}"
rm -f build-package/horizel_*.deb
(cd build-package && cpack -G DEB)
deb=$(ls build-package/horizel_*.deb)
echo "== $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
dpkg-deb --contents "$deb" | awk '{ print $6 }' | grep -v '/$' | grep -v '/docs/images/' | grep -v '/examples/'

# 2. A fresh Debian 12 root.
root=${1:-$(mktemp -d /tmp/horizel-bookworm.XXXXXX)}
chmod 755 "$root"  # apt's own user reads its lists there
mounted=0
cleanup() {
  ((mounted)) && umount "$root/proc" 2>/dev/null
  if [ "${HORIZEL_KEEP_ROOT:-0}" != 1 ]; then rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT
echo "== debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  tail -n 20 "$root.debootstrap.log"
  exit 1
}
rm -f "$root.debootstrap.log"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mounted=1
cp "$deb" "$root/root/"

# 3. Installed, run and read there.
echo "== in the new root: apt-get install ./$(basename "$deb") man-db, then render and man"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive /bin/bash -euo pipefail -c '
    cd /root
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends ./horizel_*.deb man-db >apt.log 2>&1 ||
      { tail -n 30 apt.log; exit 1; }
    echo "installed: $(dpkg-query -W -f "\${Package} \${Version}" horizel)"
    command -v horizel
    horizel --version
    horizel render -o a.png
    ls -l a.png
    # A panorama that only the image-reader library reads (Radiance HDR, 4x2 pixels), and
    # an example scene as the package installs it.
    { printf "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n"
      for i in 1 2 3 4 5 6 7 8; do printf "\x80\x60\x40\x81"; done; } >sky.hdr
    echo "{\"render\": {\"width\": 96, \"height\": 54}, \"environment\": {\"file\": \"sky.hdr\"}, \"volumetrics\": [{}]}" >sky.json
    horizel render sky.json -o sky.png
    horizel render /usr/share/doc/horizel/examples/tiles.json --width 320 --height 180 -o tiles.png
    MANWIDTH=80 man horizel >man.txt
    head -n 12 man.txt
  '
out="$here/build-package/check-package"
mkdir -p "$out"
cp "$root/root/a.png" "$root/root/sky.png" "$root/root/tiles.png" "$root/root/man.txt" "$out/"
echo "== done: the package installs on a fresh Debian 12 and renders ($out/a.png)"
