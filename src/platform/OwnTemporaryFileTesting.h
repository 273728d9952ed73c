#pragma once

#include "platform/OwnTemporaryFile.h"

#include <functional>

namespace marbletray {

/// A seam opened for tests alone: what lies at a temporary file's name may be changed between
/// its write and its read-back, and between that and its rename, as another process that may
/// write the folder could change it; and a file system without the exchange may be played.
namespace OwnTemporaryFileTesting {

using Hook = std::function<void(OwnTemporaryFile::Moment moment, const QByteArray& temporaryPath)>;

/// From now on, `hook` runs at each moment of every write, on the thread that writes; none
/// (an empty function) removes it.
void setHook(Hook hook);

/// From now on, every `OwnTemporaryFile::exchange` fails as on a file system that has no such
/// step (EINVAL), and exchanges nothing; false gives the exchange back.
void refuseExchanges(bool refuse);

} // namespace OwnTemporaryFileTesting
} // namespace marbletray
