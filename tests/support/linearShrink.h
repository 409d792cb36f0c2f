// The tests' own reference for shrinking a picture: Mitchell-Netravali's cubic in linear light, straight from its
// definition in double precision over the whole image, to check the program's row-by-row, banded filter against.
#pragma once

#include <QImage>
#include <QSize>

/// image (any format, read as sRGB colour) brought to target; Format_RGB32.
[[nodiscard]] QImage linearShrink(const QImage &image, QSize target);
