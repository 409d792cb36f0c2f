// The reference start-up: a bare Qt program that shows one empty window and paints it.
#include <QApplication>
#include <QWidget>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(400, 300);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    const char done = '1';
    (void)!::write(STDOUT_FILENO, &done, 1);
    ::_exit(0);
}
