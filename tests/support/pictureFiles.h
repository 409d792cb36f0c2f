// Picture files for the tests, made by code: JPEG, GIF, BMP and PNG of a given size, hostile claims, FIFOs.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>
#include <QString>

/// Writes a picture of the given size to a host path, in the format its ending names (jpg, gif, bmp, png).
/// Returns whether it was written.
bool writePicture(const QString &hostPath, QSize size, const QColor &colour = QColor(200, 120, 40));

/// The bytes of a picture as writePicture writes it.
[[nodiscard]] QByteArray pictureBytes(QSize size, const QString &ending = QStringLiteral("jpg"));

/// Writes bytes to a host path given as bytes (any bytes: not every name survives decoding). Returns whether the
/// whole of them was written.
bool writeBytes(const QByteArray &hostPath, const QByteArray &bytes);
bool writeBytes(const QString &hostPath, const QByteArray &bytes);

/// Appends value to out as a little-endian number of the given number of bytes.
void putLe(QByteArray &out, quint32 value, int bytes);

/// A small JPEG whose frame header claims another size; the data after it is the small picture's.
[[nodiscard]] QByteArray jpegClaiming(QSize claimed);

/// An uncompressed 24-bit BMP; a negative height stores the rows top first. Rows given top first.
[[nodiscard]] QByteArray bmpFile(int width, int height, const QList<QColor> &rowsTopFirst);

/// Replaces whatever is at a host path by a named pipe. Returns whether it was made.
bool makeFifo(const QString &hostPath);

/// Turns the file at a host path into one a show may meet in place of a picture: "text", "empty", "fifo",
/// "deleted", "png inside" or "huge claim" (a JPEG header claiming 30000 x 30000). Returns whether it was made.
bool makeUnloadable(const QString &kind, const QString &hostPath);
