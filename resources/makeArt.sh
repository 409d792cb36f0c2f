#!/usr/bin/env bash
# Regenerates the artwork of Zel Slideshow: splash.gif, icon.svg,
# icon.png (256 px) and icon-SIZE.png for 16 to 128 px. Everything is
# drawn from scratch here with ImageMagick 6 and rsvg-convert (Debian
# package librsvg2-bin); no external pictures are used.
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

source ./landscape.sh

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

landscape "$TMP/p1.png" 118 86 '#1e3c72' '#7fb3d5' '#f7f3d0' '#3d5a80' '#1b2f45'
landscape "$TMP/p2.png" 118 86 '#4a2c6b' '#f0a868' '#ffe9a8' '#7a3e65' '#3a1f3d'
landscape "$TMP/p3.png" 124 90 '#ff9a56' '#ffd9a0' '#fff6dc' '#d9604c' '#6b2d3a'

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
# Application icon: a scalable SVG of three tilted prints, and PNGs at
# the sizes menus and panels ask for, rendered from it. The smallest
# sizes come from a simpler drawing of one upright print, which stays
# legible at 16 pixels.
########################################################################

# svg_landscape W H SKY_TOP SKY_BOTTOM SUN FAR_HILL NEAR_HILL ID
# The landscape of landscape.sh as SVG, its top left corner at 0,0.
svg_landscape() {
    local w=$1 h=$2 top=$3 bottom=$4 sun=$5 far=$6 near=$7 id=$8
    cat <<EOF
    <linearGradient id="sky-$id" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="$top"/><stop offset="1" stop-color="$bottom"/>
    </linearGradient>
    <rect width="$w" height="$h" fill="url(#sky-$id)"/>
    <circle cx="$((w * 68 / 100))" cy="$((h * 34 / 100))" r="$((h * 12 / 100))" fill="$sun"/>
    <polygon fill="$far" points="0,$((h * 70 / 100)) $((w * 30 / 100)),$((h * 38 / 100)) $((w * 52 / 100)),$((h * 58 / 100)) $((w * 74 / 100)),$((h * 44 / 100)) $w,$((h * 64 / 100)) $w,$h 0,$h"/>
    <polygon fill="$near" points="0,$((h * 84 / 100)) $((w * 22 / 100)),$((h * 62 / 100)) $((w * 46 / 100)),$((h * 80 / 100)) $((w * 80 / 100)),$((h * 60 / 100)) $w,$((h * 76 / 100)) $w,$h 0,$h"/>
EOF
}

# svg_print CX CY ANGLE W H BORDER ID SKY_TOP SKY_BOTTOM SUN FAR_HILL NEAR_HILL
# A white-bordered print of a W x H landscape centred on CX,CY, tilted by ANGLE degrees, with a soft shadow.
svg_print() {
    local cx=$1 cy=$2 angle=$3 w=$4 h=$5 b=$6 id=$7
    shift 7
    local pw=$((w + 2 * b)) ph=$((h + 2 * b))
    cat <<EOF
  <g transform="translate($cx $cy) rotate($angle) translate($((-pw / 2)) $((-ph / 2)))">
    <rect x="4" y="4" width="$pw" height="$ph" fill="#000" opacity="0.55" filter="url(#shadow)"/>
    <rect width="$pw" height="$ph" fill="#f4f1ea" stroke="#d8d4cc" stroke-width="1"/>
    <g transform="translate($b $b)">
EOF
    svg_landscape "$w" "$h" "$@" "$id"
    cat <<EOF
    </g>
  </g>
EOF
}

{
    cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <title>Zel Slideshow</title>
  <defs>
    <filter id="shadow" x="-20%" y="-20%" width="140%" height="140%">
      <feGaussianBlur stdDeviation="4"/>
    </filter>
  </defs>
  <g transform="translate(128 128) scale(1.1) translate(-128 -124)">
EOF
    svg_print 146 112 16 150 112 10 a '#4a2c6b' '#f0a868' '#ffe9a8' '#7a3e65' '#3a1f3d'
    svg_print 110 121 -14 150 112 10 b '#1e3c72' '#7fb3d5' '#f7f3d0' '#3d5a80' '#1b2f45'
    svg_print 128 148 -2 138 102 10 c '#2f80c9' '#a8d8f0' '#ffd23f' '#4f8a5b' '#2c5a3a'
    cat <<EOF
  </g>
</svg>
EOF
} >icon.svg

# One upright print on a 24-unit grid.
{
    cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
  <rect x="1.5" y="3.5" width="21" height="17" rx="1" fill="#f4f1ea" stroke="#6f6b64" stroke-width="1"/>
  <g transform="translate(3 5)">
EOF
    svg_landscape 18 14 '#2f80c9' '#a8d8f0' '#ffd23f' '#4f8a5b' '#2c5a3a' s
    cat <<EOF
  </g>
</svg>
EOF
} >"$TMP/small.svg"

for size in 16 22 24 32 48 64 128 256; do
    drawing=icon.svg
    [ "$size" -gt 24 ] || drawing=$TMP/small.svg
    out=icon-$size.png
    [ "$size" -ne 256 ] || out=icon.png # the size the program shows as its own window icon
    rsvg-convert -w "$size" -h "$size" "$drawing" -o "$TMP/$out"
    convert "$TMP/$out" "${PNG_OUT[@]}" "$out"
done

echo "Artwork written to $(pwd)"
