// The text cursor stops blinking after a while without input, as the desktops' own toolkits do, so that an idle
// program sleeps instead of waking twice a second to blink.
#pragma once

#include <QObject>

#include <chrono>

class QTimer;

namespace platform
{

/// Lets every text cursor of the application rest, shown and still, once the user has given no input for a while,
/// and blink again at the next key, click or wheel turn. Watches the application's events while it lives; its end
/// gives the cursor back its blinking.
class TextCursorRest : public QObject
{
    Q_OBJECT

public:
    /// How long the cursor blinks after the last input.
    static constexpr std::chrono::milliseconds restAfter{10000};

    explicit TextCursorRest(QObject *parent = nullptr, std::chrono::milliseconds after = restAfter);
    ~TextCursorRest() override;

    /// The cursor is still, waiting for input.
    [[nodiscard]] bool isResting() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rest();
    void wake();

    QTimer *restTimer;
    int flashTime; ///< the application's own, milliseconds per on-and-off
    bool resting = false;
};

} // namespace platform
