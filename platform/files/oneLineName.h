// A name shown on one line: a backslash as a backslash, line breaks and control characters as visible marks.
#pragma once

#include <QString>
#include <QStringView>

namespace platform
{

/// A name of a program path as one line of text, for a list row or a label: a backslash shows as a backslash (see
/// shownName), and a line break (LF, CR, NEL, U+2028, U+2029) or any other control character as a visible mark
/// instead of breaking the line or vanishing. C0 controls and DEL take their control pictures (U+2400 to U+2421; LF
/// is U+2424 SYMBOL FOR NEWLINE), the other line breaks U+2424 too, the remaining C1 controls and the stray bytes of
/// a name that is not UTF-8 U+FFFD. Everything else stays as it is.
[[nodiscard]] QString oneLineName(QStringView programName);

} // namespace platform
