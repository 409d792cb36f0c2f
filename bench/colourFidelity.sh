#!/usr/bin/env bash
# Colour fidelity on the screen: photos tagged with Adobe RGB, Display P3 and ProPhoto profiles, a grey photo with a
# gamma-1.8 grey profile, CMYK photos with a press profile (plain and as Adobe inverts them) and BMPs in Adobe RGB
# (embedded, and calibrated in the header), shown by the real program under a private X server at their natural
# size, against ImageMagick's own conversion of the same pixels with the same profiles to sRGB; and the untagged
# picture, which must reach the screen unchanged. Prints one benchmark row each: the mean CIE76 colour difference
# over eight colour patches.
#   bench/colourFidelity.sh PROGRAM PROFILE-MAKER WORK-FOLDER
set -euo pipefail
program=$1 makeProfiles=$2 work=$3
pids=()
source "$(dirname "$0")/../tests/support/xserver.sh"
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
mkdir -p "$work"
# The program keeps its settings under the home folder: a scratch one, never the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
"$makeProfiles" "$work"
startXServer "$work" 1920x1080
srgb=/usr/share/color/icc/ghostscript/srgb.icc

# Eight patches of 200 x 300 pixels: saturated, pastel, dark and grey.
colours=('#c83c28' '#28a050' '#3050c8' '#e0d040' '#808080' '#f0a0c0' '#40c0d0' '#603020')
draw=()
for i in "${!colours[@]}"; do
    x=$((200 * (i % 4))) y=$((300 * (i / 4)))
    draw+=(-fill "${colours[i]}" -draw "rectangle $x,$y $((x + 199)),$((y + 299))")
done
convert -size 800x600 xc:black "${draw[@]}" "$work/patches.png"

# The program's screen, its picture centred: the pixels of the patches' middles.
shown() {
    local picture=$1 shot=$2 folder=$work/show pid
    rm -rf "$folder" "$HOME"/.config && mkdir -p "$folder" && cp "$picture" "$folder/"
    "$program" --start "$folder" >/dev/null 2>&1 &
    pid=$!
    pids+=($pid)
    sleep 3 # the splash's minimum time, then the first picture
    waitFor sh -c "xdotool search --all --onlyvisible --pid $pid --name '^slideshow$'"
    sleep 0.5
    import -window root "$shot"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

difference() { # REFERENCE SHOT: mean dE76 over the patches
    python3 - "$1" "$2" <<'PY'
import math, subprocess, sys
def pixel(image, x, y):
    fx = ' '.join('%%[fx:round(255*p{%d,%d}.%s)]' % (x, y, c) for c in 'rgb')
    return [int(v) for v in subprocess.run(['convert', image, '-format', fx, 'info:'], capture_output=True, text=True).stdout.split()]
def lab(rgb):
    lin = [(v / 255 / 12.92) if v / 255 <= 0.04045 else ((v / 255 + 0.055) / 1.055) ** 2.4 for v in rgb]
    r, g, b = lin
    xyz = (0.4124 * r + 0.3576 * g + 0.1805 * b, 0.2126 * r + 0.7152 * g + 0.0722 * b, 0.0193 * r + 0.1192 * g + 0.9505 * b)
    f = [t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116 for t in (xyz[0] / 0.9505, xyz[1], xyz[2] / 1.089)]
    return (116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2]))
reference, shot = sys.argv[1:]
total = 0
for i in range(8):
    x, y = 100 + 200 * (i % 4), 150 + 300 * (i // 4)
    total += math.dist(lab(pixel(reference, x, y)), lab(pixel(shot, 560 + x, 240 + y)))
print('%.2f' % (total / 8))
PY
}

row() { printf '%s\t%s dE76\t-\t-\t<= %s dE76\t%s\n' "$1" "$2" "$3" "$(awk -v d="$2" -v b="$3" 'BEGIN { print d <= b ? "pass" : "FAIL" }')"; }

convert "$work/patches.png" -quality 98 -sampling-factor 1x1 "$work/untagged.jpg"
shown "$work/untagged.jpg" "$work/shot-untagged.png"
convert "$work/untagged.jpg" "$work/reference-untagged.png"
row "colour: untagged JPEG as stored" "$(difference "$work/reference-untagged.png" "$work/shot-untagged.png")" 0
for profile in adobe-rgb display-p3 prophoto; do
    convert "$work/patches.png" -quality 98 -sampling-factor 1x1 -profile "$work/$profile.icc" "$work/$profile.jpg"
    convert "$work/$profile.jpg" -profile "$srgb" "$work/reference-$profile.png"
    shown "$work/$profile.jpg" "$work/shot-$profile.png"
    row "colour: $profile JPEG against ImageMagick" "$(difference "$work/reference-$profile.png" "$work/shot-$profile.png")" 0.5
done

# Grey: ImageMagick writes the grey JPEG, its profile embedded, and converts it.
convert "$work/patches.png" -colorspace Gray -type Grayscale -quality 98 -profile "$work/grey-18.icc" "$work/grey.jpg"
convert "$work/grey.jpg" -profile "$srgb" -type TrueColor "$work/reference-grey.png" 2>/dev/null
shown "$work/grey.jpg" "$work/shot-grey.png"
row "colour: gamma-1.8 grey JPEG against ImageMagick" "$(difference "$work/reference-grey.png" "$work/shot-grey.png")" 1.0

# CMYK: ImageMagick separates the patches with the press profile; our maker writes those inks as JPEGs (ImageMagick
# writes only inverted ones, and reads every CMYK JPEG as inverted), and the reference is ImageMagick's conversion of
# the same inks.
convert "$work/patches.png" -profile "$srgb" -profile "$work/press-cmyk.icc" -depth 8 "cmyk:$work/inks.cmyk"
"$makeProfiles" cmyk-jpegs "$work/inks.cmyk" 800 600 "$work/press-cmyk.icc" "$work/cmyk.jpg" "$work/cmyk-adobe.jpg"
convert -size 800x600 -depth 8 "cmyk:$work/inks.cmyk" -profile "$work/press-cmyk.icc" -profile "$srgb" \
    "$work/reference-cmyk.png"
for name in cmyk cmyk-adobe; do
    shown "$work/$name.jpg" "$work/shot-$name.png"
    row "colour: $name JPEG against ImageMagick" "$(difference "$work/reference-cmyk.png" "$work/shot-$name.png")" 1.0
done

# BMPs in Adobe RGB: ImageMagick writes and converts the embedded profile of a V5 header; it reads no calibrated
# header, so that one (made by our maker from the same pixels) is held to ImageMagick's conversion of those pixels
# tagged with the Adobe RGB profile.
convert "$work/patches.png" -profile "$work/adobe-rgb.icc" "$work/embedded.bmp"
convert "$work/embedded.bmp" -profile "$srgb" "$work/reference-embedded.png"
shown "$work/embedded.bmp" "$work/shot-embedded.png"
row "colour: Adobe RGB BMP (embedded) against ImageMagick" \
    "$(difference "$work/reference-embedded.png" "$work/shot-embedded.png")" 0.5
convert "$work/patches.png" -depth 8 "rgb:$work/patches.rgb"
"$makeProfiles" calibrated-bmp "$work/patches.rgb" 800 600 "$work/calibrated.bmp"
convert "$work/patches.png" -profile "$work/adobe-rgb.icc" -profile "$srgb" "$work/reference-calibrated.png"
shown "$work/calibrated.bmp" "$work/shot-calibrated.png"
row "colour: Adobe RGB BMP (calibrated) against ImageMagick" \
    "$(difference "$work/reference-calibrated.png" "$work/shot-calibrated.png")" 0.5
