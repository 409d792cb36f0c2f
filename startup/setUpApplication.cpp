// Application-wide settings made once at start: names, icon, quit rule, memory return.
#include "setUpApplication.h"

#include "platform/session/TextCursorRest.h"

#include <QApplication>
#include <QIcon>

#include <malloc.h>

namespace startup
{

namespace
{

// glibc raises its threshold for mapping a block of its own to the size of each large block freed, so that after
// the first picture every later one came from the heaps and its pages stayed with the process once freed. A fixed
// threshold gives each picture its own mapping, returned whole when the picture goes.
constexpr int ownMappingFrom = 256 * 1024; // bytes

} // namespace

void setUpApplication()
{
    mallopt(M_MMAP_THRESHOLD, ownMappingFrom);
    QApplication::setApplicationName(QStringLiteral("Zel Slideshow"));
    // Docks and task bars match every window of ours to the menu entry of this name.
    QApplication::setDesktopFileName(QStringLiteral("org.example.zelslideshow"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    // Hiding the control window during a show must not end the program; only its own end does.
    QApplication::setQuitOnLastWindowClosed(false);
    // An idle program sleeps: the text cursor stops blinking a while after the last input.
    new platform::TextCursorRest(qApp);
}

} // namespace startup
