#pragma once

namespace platform
{

enum class Pointer {
    Default = 0,
    Hourglass = 11,
};

/// The pointer of the whole program. Setting it is not a stack: the last value set holds.
class MousePointer
{
public:
    void set(Pointer pointer);
    [[nodiscard]] Pointer current() const;

private:
    Pointer pointer = Pointer::Default;
};

} // namespace platform
