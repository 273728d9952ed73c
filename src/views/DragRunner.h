#pragma once

#include <Qt>

class QDrag;

namespace marbletray {

/// Runs a drag that a view has prepared. This one runs the platform's drag loop; tests
/// put in a runner that delivers scripted drag events instead (the offscreen platform
/// has no drag loop).
class DragRunner
{
public:
    DragRunner() = default;
    virtual ~DragRunner() = default;
    DragRunner(const DragRunner&) = delete;
    DragRunner& operator=(const DragRunner&) = delete;

    /// Runs `drag` until it ends; the action taken, or `Qt::IgnoreAction`.
    virtual Qt::DropAction exec(QDrag& drag, Qt::DropActions actions);
};

} // namespace marbletray
