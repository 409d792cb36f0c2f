// The colour profile the desktop session publishes for its display, where it publishes one.
#pragma once

#include <QByteArray>

namespace platform
{

/// The ICC profile of the display as the session publishes it: under X11 the root window's _ICC_PROFILE property
/// (set by colour daemons and desktop settings), read afresh at each call. Empty where none is published, on other
/// window systems, or where it is larger than maxBytes. Call on the user-interface thread.
[[nodiscard]] QByteArray displayProfile(qsizetype maxBytes);

} // namespace platform
