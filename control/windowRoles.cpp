// The program's top-level windows told to assistive tools as windows, through an accessibility factory of Qt's.
#include "windowRoles.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace
{

QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    static const QStringList windows{QStringLiteral("frmMain"), QStringLiteral("Form1"), QStringLiteral("Form2")};
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->isWindow() && windows.contains(className))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

void installWindowRoles()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)installed;
}
