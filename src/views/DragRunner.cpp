/*
 * Hands the prepared drag to QDrag::exec, which returns once it ends.
 */
#include "views/DragRunner.h"

#include <QDrag>

namespace marbletray {

Qt::DropAction DragRunner::exec(QDrag& drag, Qt::DropActions actions)
{
    return drag.exec(actions);
}

} // namespace marbletray
