#pragma once

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QWidget>

#include <memory>

namespace platform
{

/// The picture control: loads a JPEG, GIF or BMP file and shows it at its natural size or scaled to the control.
/// Loading reads only the picture's header; the picture is decoded by render(), at the size it is shown at, so a
/// large photo is never decoded at full size only to be thrown away.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    /// Opens a regular file and reads its header. Throws RuntimeError (FileNotFound) for a file that cannot be
    /// opened or is no regular file, (InvalidPicture) for one that is not a readable JPEG, GIF or BMP.
    void load(const QByteArray &hostPath);

    /// The picture's upright size in logical pixels: one picture pixel for one device pixel.
    [[nodiscard]] QSize naturalSize() const;

    /// The natural size in HIMETRIC (1/100 mm), whole numbers, at the given twips per pixel.
    [[nodiscard]] QSize naturalHimetric(float twipsPerPixelX, float twipsPerPixelY) const;

    /// Scaled mode: on, the picture fills the control; off, the control takes the picture's natural size.
    void setStretch(bool on);
    [[nodiscard]] bool stretch() const;

    /// Decodes the loaded picture for the control's present size. Throws RuntimeError (InvalidPicture) when it
    /// cannot be decoded.
    void render();

    /// Lets go of the picture and its file.
    void clear();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<QFile> file;
    std::unique_ptr<QImageReader> reader;
    QSize devicePixels;
    bool upright = true;
    bool stretched = false;
    QImage image;
};

} // namespace platform
