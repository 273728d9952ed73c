#pragma once

#include "platform/OwnTemporaryFile.h"

#include <functional>

namespace marbletray {

/// A seam opened for tests alone: what lies at a temporary file's name may be changed between
/// its write and its read-back, and between that and its rename, as another process that may
/// write the folder could change it.
namespace OwnTemporaryFileTesting {

using Hook = std::function<void(OwnTemporaryFile::Moment moment, const QByteArray& temporaryPath)>;

/// From now on, `hook` runs at each moment of every write, on the thread that writes; none
/// (an empty function) removes it.
void setHook(Hook hook);

} // namespace OwnTemporaryFileTesting
} // namespace marbletray
