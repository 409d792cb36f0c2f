// The picture control loading and decoding a file of any bytes: a picture or a run-time error, never a crash, and
// nothing decoded beyond the size the control is shown at.
#include "platform/PictureBox.h"
#include "platform/RuntimeError.h"

#include <QApplication>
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
    platform::PictureBox box;
    try {
        box.load(QFile::encodeName(path));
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
