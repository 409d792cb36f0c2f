// The path helpers over any text: the file-name helpers, the plain form of program paths and the host-name coding.
#include "catalogue/modFileNames.h"
#include "platform/RuntimeError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/hostNames.h"

#include <QString>

#include <cstdlib>

namespace
{

platform::FileSystem &fileSystem()
{
    static platform::FileSystem instance({{u'C', "/nonexistent-fuzz-c", {}}, {u'D', "/nonexistent-fuzz-d", u"CARD"_qs}},
        "/nonexistent-fuzz-c/work",
        "/nonexistent-fuzz-c");
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Any host name survives decoding and encoding again, byte for byte.
    const QString name = platform::decodeHostName(bytes);
    if (platform::encodeHostName(name) != bytes)
        std::abort();

    QString path = name;
    (void)modFileNames::getFileName(path);
    QString withEnding = path;
    modFileNames::setTrailingBackslash(withEnding, u"\\"_qs);
    if (!withEnding.endsWith(u'\\'))
        std::abort();
    modFileNames::setTrailingBackslash(withEnding, QString());
    try {
        QString folder = path;
        (void)modFileNames::getFolderPath(folder);
    } catch (const platform::RuntimeError &error) {
        if (error.number() != platform::ErrorNumber::BadFileName)
            std::abort();
    }

    // The plain form is a fixed point: normalising it again changes nothing.
    try {
        const QString plain = fileSystem().normalPath(name);
        if (fileSystem().normalPath(plain) != plain)
            std::abort();
        (void)fileSystem().hostPath(plain);
    } catch (const platform::RuntimeError &error) {
        if (error.number() != platform::ErrorNumber::BadFileName
            && error.number() != platform::ErrorNumber::DeviceUnavailable)
            std::abort();
    }
    return 0;
}
