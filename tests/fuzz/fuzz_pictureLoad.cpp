// The show's decode of a file of any bytes: a picture at the size it is shown at or an error, never a crash. The
// header check walks the same bytes first: whatever it refuses never decodes.
#include "platform/RuntimeError.h"
#include "show/modPictures.h"
#include "show/pictures/GifFrames.h"
#include "show/pictures/pictureDecode.h"
#include "show/pictures/pictureLimits.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace
{

QApplication *application;
QTemporaryDir *folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = new QApplication(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = folder->filePath(QStringLiteral("input.jpg"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const pictures::HeaderCheck check = pictures::checkPictureHeader(buffer, qint64(size));
    // Fitted to a small screen, as a large picture is on the screen.
    const pictures::TargetSize targetFor = modPictures::decodeSizeFor({64 * 15, 48 * 15, 15, 15});
    pictures::allowLargestPictures();
    const pictures::DecodedPicture picture = pictures::decodePicture(QFile::encodeName(path), targetFor);
    if (picture.ok()) {
        if (check.refusal != pictures::Refusal::None)
            std::abort(); // the header check refused what the decode then took
        if (picture.natural.isEmpty() || picture.image.size() != targetFor(picture.natural))
            std::abort();
        // An animation's later frames, a few times through its loops: each at the same size, or the end.
        for (int frame = 0; picture.animation && frame < 16; ++frame) {
            const QImage next = picture.animation->next();
            if (next.isNull())
                break;
            if (next.size() != picture.image.size())
                std::abort();
        }
    } else if (*picture.error != platform::ErrorNumber::InvalidPicture
        && *picture.error != platform::ErrorNumber::FileNotFound) {
        std::abort();
    }
    return 0;
}
