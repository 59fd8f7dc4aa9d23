#pragma once
// The end of a drag out of the results grid, in the numbers the usage events use.
#include <Qt>

namespace glimmora {

// The drop's operation: none 0, copy 1, link 2, move 16 (a drag can end in only one).
int dragOperationNumber(Qt::DropAction action);

// What the window does after a drag that ended with operation.
struct DragOutcome {
    bool hideWindow = false;  // the drop did something
};
DragOutcome dragOutcome(int operation);

}  // namespace glimmora
