#pragma once

namespace runtime {

// The mouse pointer a window sets for a step that keeps the user waiting; only the busy one is used.
enum class Pointer { HourGlass };

// Sets the pointer for the rest of the event handler that holds it.
class SetPointer {
public:
    explicit SetPointer(Pointer pointer);
    ~SetPointer();
    SetPointer(const SetPointer&) = delete;
    SetPointer& operator=(const SetPointer&) = delete;
};

// Shows the ordinary arrow while a modal dialog waits for the user, then puts back what was set.
class PointerPause {
public:
    PointerPause();
    ~PointerPause();
    PointerPause(const PointerPause&) = delete;
    PointerPause& operator=(const PointerPause&) = delete;
};

}  // namespace runtime
