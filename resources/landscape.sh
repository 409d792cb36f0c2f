# Sourced by the artwork and screenshot scripts.
# landscape OUT W H SKY_TOP SKY_BOTTOM SUN FAR_HILL NEAR_HILL [OPTION...]: a small landscape of our own, drawn with
# ImageMagick 6: gradient sky, a sun and two ranges of hills. The options go to convert before the output.
landscape() {
    local out=$1 w=$2 h=$3 top=$4 bottom=$5 sun=$6 far=$7 near=$8
    shift 8
    local sx=$((w * 68 / 100)) sy=$((h * 34 / 100)) sr=$((h * 12 / 100))
    convert -size "${w}x${h}" "gradient:${top}-${bottom}" \
        -fill "$sun" -draw "circle $sx,$sy $((sx + sr)),$sy" \
        -fill "$far" -draw "polygon 0,$((h * 70 / 100)) $((w * 30 / 100)),$((h * 38 / 100)) $((w * 52 / 100)),$((h * 58 / 100)) $((w * 74 / 100)),$((h * 44 / 100)) $w,$((h * 64 / 100)) $w,$h 0,$h" \
        -fill "$near" -draw "polygon 0,$((h * 84 / 100)) $((w * 22 / 100)),$((h * 62 / 100)) $((w * 46 / 100)),$((h * 80 / 100)) $((w * 80 / 100)),$((h * 60 / 100)) $w,$((h * 76 / 100)) $w,$h 0,$h" \
        "$@" "$out"
}
