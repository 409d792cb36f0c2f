#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

namespace platform
{

class PictureFile;
struct DecodedPicture;

/// The picture control: loads a JPEG, GIF or BMP file and shows it at its natural size or scaled to the control.
/// Loading reads only the picture's header (and checks it against the decode limits); the picture is decoded by
/// render(), at the size it is shown at, so a large photo is never decoded at full size only to be thrown away. A
/// picture decoded elsewhere (PictureLoader) is put up with setPicture().
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    ~PictureBox() override;

    /// Opens a regular file and reads its header. Throws RuntimeError (FileNotFound) for a file that cannot be
    /// opened or is no regular file, (InvalidPicture) for one that is not a readable JPEG, GIF or BMP or that the
    /// decode limits refuse.
    void load(const QByteArray &hostPath);

    /// Puts up a picture already decoded, in one paint: its natural size becomes the control's, its image is drawn
    /// as it is (one image pixel for one device pixel when the control has the image's size). The control's
    /// geometry is the caller's. Throws the picture's RuntimeError, leaving the control empty, when it has none.
    void setPicture(const DecodedPicture &picture);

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
    std::unique_ptr<PictureFile> source;
    QSize devicePixels;
    bool stretched = false;
    QImage image;
};

} // namespace platform
