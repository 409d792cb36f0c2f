// The picture control loading and decoding a file of any bytes: a picture or a run-time error, never a crash, and
// nothing decoded beyond the size the control is shown at. The header check walks the same bytes first: whatever
// it refuses never loads.
#include "platform/RuntimeError.h"
#include "show/pictures/PictureBox.h"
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
    pictures::PictureBox box;
    try {
        box.load(QFile::encodeName(path));
        if (check.refusal != pictures::Refusal::None)
            std::abort(); // the header check refused what the control then loaded
        const QSize natural = box.naturalSize();
        if (natural.isEmpty())
            std::abort();
        // Shown scaled into a small control, as a large picture is on the screen.
        box.setStretch(true);
        box.resize(64, 48);
        box.render();
    } catch (const platform::RuntimeError &error) {
        if (error.number() != platform::ErrorNumber::InvalidPicture
            && error.number() != platform::ErrorNumber::FileNotFound)
            std::abort();
    }
    return 0;
}
