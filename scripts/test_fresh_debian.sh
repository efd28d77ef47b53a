#!/usr/bin/env bash
# The Debian package on a fresh Debian 12: bootstraps a minimal bookworm root from the Debian mirror,
# installs the package built by `cpack -G DEB` there with apt (so apt resolves its dependencies from
# the mirror, as on a player's machine) and runs the installed game inside the root: `quorvel --help`
# and a headless script that opens a shipped picture from the installed assets.
# Needs root, debootstrap and the mirror; takes a few minutes, so it is not part of scripts/test.sh.
#   scripts/test_fresh_debian.sh BUILD_DIR [OUT_DIR]
# OUT_DIR (default: a temporary folder) receives the screenshot, the logs and summary.txt.
# QUORVEL_DEBIAN_MIRROR overrides the mirror (default: the first Debian URI of this machine's apt
# sources, else http://deb.debian.org/debian).
set -euo pipefail
build=$(cd "${1:?usage: test_fresh_debian.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-$(mktemp -d)}
mkdir -p "$out" && out=$(cd "$out" && pwd)
[[ $(id -u) == 0 ]] || { echo "[fresh] needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "[fresh] needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }

mirror=${QUORVEL_DEBIAN_MIRROR:-}
if [[ -z $mirror ]]; then
  mirror=$(grep -hE '^URIs:.*/debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1 | awk '{print $2}' || true)
  mirror=${mirror:-http://deb.debian.org/debian}
fi
security=${mirror%/debian}/debian-security

tmp=$(mktemp -d /var/tmp/quorvel-fresh.XXXXXX)
root="$tmp/root"
cleanup() {
  for m in "$root/proc" "$root/dev/pts" "$root/dev"; do mountpoint -q "$m" && umount -l "$m"; done
  rm -rf "$tmp"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log") || { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/pkg/quorvel_*.deb)
echo "[fresh] $(basename "$deb"): $(du -h "$deb" | cut -f1), $(dpkg-deb -f "$deb" Installed-Size) KB installed"
echo "[fresh] Depends: $(dpkg-deb -f "$deb" Depends)"

echo "[fresh] debootstrap bookworm (minbase) from $mirror"
start=$(date +%s)
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$out/debootstrap.log" 2>&1 ||
  { tail -20 "$out/debootstrap.log"; echo "[fresh] debootstrap failed: is $mirror reachable?" >&2; exit 1; }
echo "[fresh] root ready in $(( $(date +%s) - start )) s"

cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount --bind /dev "$root/dev"
mount -t devpts devpts "$root/dev/pts" 2>/dev/null || true
mount -t proc proc "$root/proc"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

cp "$deb" "$root/tmp/"
in_root dpkg-query -W -f '${Package}\n' | sort >"$tmp/before.txt"
in_root apt-get update >"$out/apt-update.log" 2>&1 || { cat "$out/apt-update.log"; exit 1; }
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")" >"$out/apt-install.log" 2>&1 ||
  { tail -30 "$out/apt-install.log"; echo "[fresh] apt could not install the package" >&2; exit 1; }
in_root dpkg-query -W -f '${Package}\n' | sort >"$tmp/after.txt"
comm -13 "$tmp/before.txt" "$tmp/after.txt" >"$out/pulled.txt"
fetched=$(grep -oE '^Fetched [^ ]+ [kMG]?B' "$out/apt-install.log" | tail -1 || true)
echo "[fresh] apt installed $(wc -l <"$out/pulled.txt") packages (quorvel and its dependencies; ${fetched:-nothing fetched})"

in_root quorvel --help >"$out/help.txt" 2>&1 || { cat "$out/help.txt"; echo "[fresh] quorvel --help failed" >&2; exit 1; }
grep -q "Usage: quorvel" "$out/help.txt" || { cat "$out/help.txt"; echo "[fresh] --help printed no usage" >&2; exit 1; }
printf 'wait 2\nscreenshot /tmp/fresh.png\nquit\n' >"$root/tmp/steps.txt"
in_root env SDL_AUDIODRIVER=dummy quorvel --headless --size 540x960 --level v01868 --data-dir /tmp/qdata \
  --script /tmp/steps.txt >"$out/run.log" 2>&1 || { cat "$out/run.log"; echo "[fresh] the headless run failed" >&2; exit 1; }
grep -q "\[PaintCtrl\] v01868 ready" "$out/run.log" || { cat "$out/run.log"; echo "[fresh] the picture did not open" >&2; exit 1; }
[[ -s "$root/tmp/fresh.png" ]] || { echo "[fresh] no screenshot" >&2; exit 1; }
cp "$root/tmp/fresh.png" "$out/fresh.png"
if grep -qiE "\[(error|warning)\]|font.*(missing|not found)" "$out/run.log"; then
  echo "[fresh] warnings or errors in the run:"; grep -iE "\[(error|warning)\]|font" "$out/run.log" | head -20
fi
{
  echo "package: $(basename "$deb") ($(du -h "$deb" | cut -f1), $(dpkg-deb -f "$deb" Installed-Size) KB installed)"
  echo "mirror: $mirror"
  echo "packages pulled by apt: $(wc -l <"$out/pulled.txt") (${fetched:-})"
  echo "quorvel --help: ok; headless v01868: ok ($out/fresh.png)"
} >"$out/summary.txt"
cat "$out/summary.txt"
echo "[fresh] the package installs and runs on a fresh Debian 12"
