#include "shell/app/DragOutResult.h"

namespace glimmora {

int dragOperationNumber(Qt::DropAction action) {
    switch (action) {
        case Qt::CopyAction:
            return 1;
        case Qt::LinkAction:
            return 2;
        case Qt::MoveAction:
        case Qt::TargetMoveAction:
            return 16;
        default:
            return 0;
    }
}

DragOutcome dragOutcome(int operation) {
    // A drop never removes the file here: on a move the target moves it, and there is no
    // delete operation to a trash over XDND.
    return DragOutcome{operation != 0};
}

}  // namespace glimmora
