#!/usr/bin/env bash
# Shrinking fidelity through the program's own decode path: the light of fine detail, the sharpness of a photo
# against ImageMagick's linear-light Lanczos, and the moiré of a zone plate at a ratio that is no whole number.
# Prints one benchmark row each.
#   bench/resampleFidelity.sh TOOL PHOTO WORK-FOLDER [TOOL-OF-ANOTHER-BUILD]
# TOOL is bench_resample_fidelity; PHOTO an 8000x6000 JPEG (bench_make_data's photo48.jpg). With a second tool,
# built from another revision, its figures are printed as the reference column (the moiré bound below is the area
# average's, which the program used before it filtered in linear light).
set -euo pipefail
tool=$1 photo=$2 work=$3 before=${4:-}
mkdir -p "$work"
# The zone plates' moiré under the area average in levels that the program used before (this script's measure,
# on these plates, measured with the second tool from the revision before the filter).
declare -A areaAverageSpread=([bmp]=14.4 [jpg]=8.5)

row() { # METRIC OURS REFERENCE BOUND-TEXT PASSED (1, 0, or info for a figure with no bound)
    local ratio=- result=info
    [[ $3 != - ]] && ratio=$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", b ? a / b : 0 }')
    [[ $5 == 1 ]] && result=pass
    [[ $5 == 0 ]] && result=FAIL
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$ratio" "$4" "$result"
}
within() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }' && echo 1 || echo 0; }
figure() { # COMMAND PICTURE SIZE: the figure of the picture decoded at SIZE by TOOL (and by the other build)
    local measure=$1 picture=$2 size=$3 extra=${4:-} name
    name=$(basename "$picture")
    "$tool" shrink "$picture" "$work/ours-$name.png" "$size"
    ours=$("$tool" "$measure" "$work/ours-$name.png" $extra)
    theirs=-
    if [[ -n $before ]]; then
        "$before" shrink "$picture" "$work/before-$name.png" "$size"
        theirs=$("$tool" "$measure" "$work/before-$name.png" $extra)
    fi
}

# One-pixel lines shrunk 4x hold half of white's light: level 188. As a JPEG, libjpeg's own reduction to half
# size comes first and averages levels, not light: a figure for the record.
"$tool" lines "$work/lines.bmp" 4320
figure mean "$work/lines.bmp" 1080x1080
row "light: 1-px lines, BMP shrunk 4x (mean level)" "$ours" "$theirs" "186-190" "$(within "$ours" 186 190)"
"$tool" lines "$work/lines.jpg" 4320
figure mean "$work/lines.jpg" 1080x1080
row "light: 1-px lines, JPEG shrunk 4x (mean level)" "$ours" "$theirs" "-" info

# A photo to a 1920x1080 screen against ImageMagick's linear-light Lanczos of the same file.
convert "$photo" -colorspace RGB -filter Lanczos -resize '1440x1080!' -colorspace sRGB "$work/reference.png"
"$tool" shrink "$photo" "$work/ours-photo.png" 1440x1080
ours=$("$tool" ssim "$work/ours-photo.png" "$work/reference.png")
theirs=-
if [[ -n $before ]]; then
    "$before" shrink "$photo" "$work/before-photo.png" 1440x1080
    theirs=$("$tool" ssim "$work/before-photo.png" "$work/reference.png")
fi
row "sharpness: 8000x6000 JPEG to 1440x1080, SSIM against Lanczos" "$ours" "$theirs" ">= 0.990" \
    "$(within "$ours" 0.990 1)"

# A zone plate of 3000 pixels to 1080, as a BMP and as a JPEG: x0.36. The spread is the standard deviation of
# the shrunk plate where its frequency lies beyond the target's limit (see zonePlate and spread in the tool).
for kind in bmp jpg; do
    "$tool" plate "$work/plate.$kind" 3000
    figure spread "$work/plate.$kind" 1080x1080 3000
    row "moire: zone plate $kind x0.36 (spread)" "$ours" "$theirs" "<= ${areaAverageSpread[$kind]}" \
        "$(within "$ours" 0 "${areaAverageSpread[$kind]}")"
done
