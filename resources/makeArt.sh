#!/usr/bin/env bash
# Regenerates the artwork of Zel Slideshow: splash.gif, icon.png,
# icon-128.png and icon-48.png. Everything is drawn from scratch here
# with ImageMagick 6; no external pictures are used.
#
# Usage: ./makeArt.sh   (may be run from any folder)
set -euo pipefail

cd "$(dirname "$(readlink -f "$0")")"

FONTDIR=/usr/share/fonts/truetype/dejavu
FONT_TITLE="$FONTDIR/DejaVuSans-Bold.ttf"
FONT_LIGHT="$FONTDIR/DejaVuSans-ExtraLight.ttf"

# Options that keep the output byte-identical between runs.
PNG_OUT=(-depth 8 -strip +set date:create +set date:modify
         -define png:exclude-chunks=date,time)

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# make_picture OUT W H SKY_TOP SKY_BOTTOM SUN FAR_HILL NEAR_HILL
# A small landscape: gradient sky, a sun and two ranges of hills.
make_picture() {
    local out=$1 w=$2 h=$3 top=$4 bottom=$5 sun=$6 far=$7 near=$8
    local sx=$((w * 68 / 100)) sy=$((h * 34 / 100)) sr=$((h * 12 / 100))
    convert -size "${w}x${h}" "gradient:${top}-${bottom}" \
        -fill "$sun" -draw "circle $sx,$sy $((sx + sr)),$sy" \
        -fill "$far" -draw "polygon 0,$((h * 70 / 100)) $((w * 30 / 100)),$((h * 38 / 100)) $((w * 52 / 100)),$((h * 58 / 100)) $((w * 74 / 100)),$((h * 44 / 100)) $w,$((h * 64 / 100)) $w,$h 0,$h" \
        -fill "$near" -draw "polygon 0,$((h * 84 / 100)) $((w * 22 / 100)),$((h * 62 / 100)) $((w * 46 / 100)),$((h * 80 / 100)) $((w * 80 / 100)),$((h * 60 / 100)) $w,$((h * 76 / 100)) $w,$h 0,$h" \
        "$out"
}

# make_print OUT PICTURE BORDER ANGLE SHADOW_SIGMA SHADOW_OFFSET
# Turns a picture into a white-bordered print, tilted, with a soft shadow.
make_print() {
    local out=$1 pic=$2 border=$3 angle=$4 sigma=$5 off=$6
    convert "$pic" -bordercolor '#f4f1ea' -border "$border" \
        -bordercolor '#d8d4cc' -border 1 \
        -background none -rotate "$angle" \
        \( +clone -background black -shadow "70x${sigma}+${off}+${off}" \) \
        +swap -background none -layers merge +repage "$out"
}

########################################################################
# Splash picture, 273 x 361. The lower part stays dark and plain: the
# program writes its own white labels there.
########################################################################
W=273
H=361

# Background: dark blue radial glow around the prints, fading to black,
# plus a vertical fade that keeps the bottom band almost black.
convert -size 420x420 radial-gradient:'#26344f'-'#07080c' \
    -gravity center -crop "${W}x${H}+0+0" +repage \
    -roll +0-40 "$TMP/glow.png"
convert -size "${W}x180" xc:white \
    -size "${W}x100" gradient:white-'#101010' \
    -size "${W}x81" xc:'#101010' \
    -append "$TMP/fade.png"
convert "$TMP/glow.png" "$TMP/fade.png" -compose multiply -composite \
    \( -size "${W}x${H}" xc:'#06070b' \) -compose lighten -composite \
    "$TMP/bg.png"

make_picture "$TMP/p1.png" 118 86 '#1e3c72' '#7fb3d5' '#f7f3d0' '#3d5a80' '#1b2f45'
make_picture "$TMP/p2.png" 118 86 '#4a2c6b' '#f0a868' '#ffe9a8' '#7a3e65' '#3a1f3d'
make_picture "$TMP/p3.png" 124 90 '#ff9a56' '#ffd9a0' '#fff6dc' '#d9604c' '#6b2d3a'

make_print "$TMP/f1.png" "$TMP/p1.png" 6 -13 3 3
make_print "$TMP/f2.png" "$TMP/p2.png" 6   9 3 3
make_print "$TMP/f3.png" "$TMP/p3.png" 7  -3 4 4

convert "$TMP/bg.png" \
    "$TMP/f1.png" -gravity center -geometry -36-6 -composite \
    "$TMP/f2.png" -gravity center -geometry +36-16 -composite \
    "$TMP/f3.png" -gravity center -geometry +0+12 -composite \
    "$TMP/stack.png"

# Title and subtitle in the upper area.
convert "$TMP/stack.png" \
    \( -size "${W}x60" xc:none -font "$FONT_TITLE" -pointsize 28 \
       -fill '#000000' -gravity center -annotate +1+2 'Zel Slideshow' \
       -blur 0x3 \) -gravity north -geometry +0+24 -compose over -composite \
    -font "$FONT_TITLE" -pointsize 28 -fill '#f5f2ea' \
    -gravity north -annotate +0+38 'Zel Slideshow' \
    -font "$FONT_LIGHT" -pointsize 11 -fill '#9fb4d6' \
    -gravity north -annotate +0+76 'your pictures, one after another' \
    -stroke '#3a4a6a' -strokewidth 1 \
    -draw "line 96,256 177,256" \
    "$TMP/splash.png"

convert "$TMP/splash.png" -dither FloydSteinberg -colors 256 \
    +set date:create +set date:modify splash.gif

########################################################################
# Application icon, 256 x 256 with transparency, plus smaller sizes.
########################################################################
make_picture "$TMP/i1.png" 150 112 '#4a2c6b' '#f0a868' '#ffe9a8' '#7a3e65' '#3a1f3d'
make_picture "$TMP/i2.png" 150 112 '#1e3c72' '#7fb3d5' '#f7f3d0' '#3d5a80' '#1b2f45'
make_picture "$TMP/i3.png" 156 116 '#2f80c9' '#a8d8f0' '#ffd23f' '#4f8a5b' '#2c5a3a'

make_print "$TMP/g1.png" "$TMP/i1.png" 10  16 5 4
make_print "$TMP/g2.png" "$TMP/i2.png" 10 -14 5 4
make_print "$TMP/g3.png" "$TMP/i3.png" 11  -2 6 5

convert -size 256x256 xc:none \
    "$TMP/g1.png" -gravity center -geometry +20-18 -compose over -composite \
    "$TMP/g2.png" -gravity center -geometry -20-8 -compose over -composite \
    "$TMP/g3.png" -gravity center -geometry +0+22 -compose over -composite \
    "$TMP/icon_raw.png"
convert "$TMP/icon_raw.png" -trim +repage -background none \
    -resize 244x244 -gravity center -extent 256x256 \
    "${PNG_OUT[@]}" icon.png

for size in 128 48; do
    convert icon.png -filter Lanczos -resize "${size}x${size}" \
        "${PNG_OUT[@]}" "icon-${size}.png"
done

echo "Artwork written to $(pwd)"
