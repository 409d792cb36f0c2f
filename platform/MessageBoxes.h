// Message boxes behind a seam, so that tests answer them.
#pragma once

#include <QString>

class QWidget;

namespace platform
{

enum class MessageIcon {
    None,
    Information,
};

/// Modal message boxes with an OK button only.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    /// Shows text and waits until the user closes the box; an empty title shows the program's name.
    virtual void show(const QString &text, const QString &title = {}, MessageIcon icon = MessageIcon::None) = 0;
};

/// The program's title, shown by every message box without a title of its own.
inline const QString applicationTitle = QStringLiteral("Zel Slideshow");

class QtMessageBoxes : public MessageBoxes
{
public:
    void show(const QString &text, const QString &title, MessageIcon icon) override;
};

} // namespace platform
