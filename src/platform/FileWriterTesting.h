#pragma once

#include <optional>

#include <sys/types.h>

namespace marbletray {

/// A seam opened for tests alone: whose links count as this user's when a write the user named
/// follows links (`FileWriter::Links::FollowToRegularFile`), and whose file replaced passes its
/// permissions on. A test that cannot give a link or a file to another user names another uid as
/// this user's, and its own entries then count as another's.
namespace FileWriterTesting {

/// From now on, links, folders and files replaced are judged as if `uid` were this process's effective uid;
/// none restores the process's own.
void setThisUser(std::optional<uid_t> uid);

} // namespace FileWriterTesting
} // namespace marbletray
