// Reading a settings file of any bytes: parsing never fails, and what was read is written so that it reads back
// the same.
#include "platform/settings/iniText.h"

#include <cstdlib>

namespace
{

bool same(const platform::IniDocument &a, const platform::IniDocument &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype s = 0; s < a.size(); ++s) {
        if (a[s].name != b[s].name || a[s].entries.size() != b[s].entries.size())
            return false;
        for (qsizetype e = 0; e < a[s].entries.size(); ++e) {
            if (a[s].entries[e].key != b[s].entries[e].key || a[s].entries[e].value != b[s].entries[e].value)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const platform::IniDocument document =
        platform::parseIni(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray written = platform::formatIni(document);
    if (!same(platform::parseIni(written), document))
        std::abort();
    return 0;
}
