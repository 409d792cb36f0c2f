// A picture file opened, checked and decoded at the size it is shown at, on any thread: the one entry of the show
// to the picture decoders.
#pragma once

#include "fileIdentity.h"
#include "pictureLimits.h"
#include "platform/RuntimeError.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFile;

namespace pictures
{

class GifFrames;
class JpegToSize;

/// Turns a picture's natural upright size (device pixels) into the size to decode it at (device pixels). It runs on
/// a worker thread, possibly after whoever asked has gone: plain arithmetic over values it holds by value.
using TargetSize = std::function<QSize(QSize natural)>;

/// How long a decode may take before it is given up on. The slowest pictures the limits let through decode here in
/// 2.9 s (a 256-megapixel BMP) and 1.2 s (a 67-megapixel 24-bit BMP); a 48-megapixel progressive photo takes 0.6 s.
/// Five seconds leave room for a slower machine and disk, while a hostile file holds the show no longer than that.
constexpr std::chrono::milliseconds decodeTimeLimit{5000};

/// A picture decoded for the screen, or why it could not be.
struct DecodedPicture {
    QByteArray hostPath;
    FileIdentity identity; ///< of the file that was read, from the stat of the open file
    QSize natural; ///< upright, in device pixels
    QImage image; ///< upright, at the target size; null when error is set
    std::optional<platform::ErrorNumber> error; ///< FileNotFound or InvalidPicture
    /// An animated GIF's frames after the one in image, the file still open; null for a still picture.
    std::shared_ptr<GifFrames> animation;

    [[nodiscard]] bool ok() const
    {
        return !error;
    }
};

/// Opens, checks and decodes the picture at hostPath at the size targetFor gives for its natural size, row by row:
/// no picture is ever held at its full size. Its colours are those of the display whose ICC profile is given
/// (empty: sRGB). Safe on any thread: it touches no widget and no shared state. Never throws.
[[nodiscard]] DecodedPicture decodePictureForDisplay(
    const QByteArray &hostPath, const TargetSize &targetFor, const QByteArray &displayProfile);
/// The same for an sRGB display.
[[nodiscard]] DecodedPicture decodePicture(const QByteArray &hostPath, const TargetSize &targetFor);

/// The run-time error a picture failure raises to the caller.
[[nodiscard]] platform::RuntimeError pictureError(platform::ErrorNumber number);

/// Raises Qt's allocation limit for image reads to what the pixel cap needs (four bytes a pixel). The limit is
/// process-wide; the first call sets it and later calls do nothing. Call it on the user-interface thread before
/// any worker reads a picture.
void allowLargestPictures();

/// An open picture file whose header passed the limits: its natural size is known, nothing is decoded yet.
/// The file stays open until it is decoded, so the picture decoded is the one whose header was read.
class PictureFile
{
public:
    /// Opens a regular file only (a FIFO named like a picture would block), checks its header and reads its size.
    /// Throws RuntimeError: FileNotFound for a file that cannot be opened or is no regular file, InvalidPicture for
    /// one that is not a JPEG, GIF or BMP or that the limits refuse.
    explicit PictureFile(const QByteArray &hostPath);
    ~PictureFile();
    PictureFile(const PictureFile &) = delete;
    PictureFile &operator=(const PictureFile &) = delete;

    /// Upright, in device pixels.
    [[nodiscard]] QSize naturalSize() const;
    [[nodiscard]] const FileIdentity &identity() const;

    /// Decodes the picture at target (device pixels, upright) and closes the file; once only. Every kind is decoded
    /// row by row straight to target (a JPEG through the library's own scaling first), the rows brought to target as
    /// they come by the row shrinker; its colours brought to the display's (empty: sRGB) from the profile it carries
    /// or, without one, from sRGB. Throws RuntimeError (InvalidPicture).
    [[nodiscard]] QImage decode(QSize target, QByteArrayView displayProfile = {});

    /// After decode(), an animated GIF's later frames, which keep the file open; null for a still picture or a
    /// logical screen larger than an animation is played on (its first frame is all that shows).
    [[nodiscard]] std::shared_ptr<GifFrames> animation() const;

private:
    [[nodiscard]] QImage decodeGif(QSize target, QByteArrayView displayProfile);

    std::unique_ptr<QFile> file;
    std::unique_ptr<JpegToSize> jpeg;
    std::shared_ptr<GifFrames> frames;
    PictureKind kind = PictureKind::Unknown;
    FileIdentity fileIdentity;
    QSize natural;
    int orientation = 1; ///< the Exif orientation that makes the stored picture upright, 1 to 8
};

} // namespace pictures
