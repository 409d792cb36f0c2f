#pragma once

#include <QColor>
#include <QSize>
#include <QString>

/// Writes a picture of the given size to a host path, in the format its ending names (jpg, gif, bmp, png).
/// Returns whether it was written.
bool writePicture(const QString &hostPath, QSize size, const QColor &colour = QColor(200, 120, 40));
