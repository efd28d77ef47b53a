#!/usr/bin/env bash
# The timelapse video of v01868, from a fresh data directory: paints it headless (auto-fill) and
# presses the ending panel's Video button, then writes the same video from the command line,
# checks it with ffprobe and takes a frame from its middle and its end as PNG.
#   tests/paint_screen/show/v01868_video.sh [OUT]      (after cmake --build build)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
out=$(realpath -m "${1:-/tmp/quorvel-video-show}")
rm -rf "$out" && mkdir -p "$out/videos" && cd "$out"
export XDG_VIDEOS_DIR="$out/videos"

"$repo/build/quorvel" --headless --size 1080x1920 --data-dir data --level v01868 \
  --script "$repo/tests/paint_screen/show/v01868_video.txt"
echo "--- saved by the Video button:"; ls -l videos/Quorvel

"$repo/build/quorvel" --data-dir data --export-video v01868 v01868.mp4
echo "--- ffprobe:"
ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=codec_name,profile,width,height,r_frame_rate,nb_read_frames,duration,pix_fmt \
  -of default=nw=1 v01868.mp4 | tee probe.txt
frames=$(sed -n 's/^nb_read_frames=//p' probe.txt)
ffmpeg -v error -y -i v01868.mp4 -vf "select=eq(n\,$((frames / 2)))" -vframes 1 frame_middle.png
ffmpeg -v error -y -i v01868.mp4 -vf "select=eq(n\,$((frames - 1)))" -vframes 1 frame_end.png
cmp -s v01868.mp4 videos/Quorvel/v01868.mp4 && echo "the button's video and the command line's are the same file"
echo "--- errors:"
"$repo/build/quorvel" --data-dir data --export-video v01866 none.mp4 || echo "exit $?"
"$repo/build/quorvel" --data-dir data --export-video ../x none.mp4 || echo "exit $?"
ls none.mp4 2>/dev/null || echo "no none.mp4"
