// The real message boxes, titled with the program's name.
#include "MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace platform
{

void QtMessageBoxes::show(const QString &text, const QString &title, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
        title.isEmpty() ? applicationTitle : title,
        text,
        QMessageBox::Ok,
        QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace platform
