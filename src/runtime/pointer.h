#pragma once

namespace runtime {

// Mouse pointer codes as the windows pass them; only the busy pointer is used.
enum class Pointer { Arrow = 1, HourGlass = 8 };

// Sets the pointer for the rest of the event handler that holds it.
class SetPointer {
public:
    explicit SetPointer(Pointer pointer);
    ~SetPointer();
    SetPointer(const SetPointer&) = delete;
    SetPointer& operator=(const SetPointer&) = delete;

private:
    Pointer previous_;
};

Pointer currentPointer();

// Shows the ordinary arrow while a modal dialog waits for the user, then puts back what was set.
class PointerPause {
public:
    PointerPause();
    ~PointerPause();
    PointerPause(const PointerPause&) = delete;
    PointerPause& operator=(const PointerPause&) = delete;

private:
    Pointer previous_;
};

}  // namespace runtime
