#pragma once

#include "platform/FileWriter.h"

#include <QString>

namespace marbletray {

/// A write to a place the user chose that failed, in words: set into the sentence `key` (one
/// value, "%@"), another user's link in a shared folder, or another user's file that only its
/// owner may replace, as ours, with what to do about it, anything else as the path and the
/// system's words.
QString writeFailureText(const char* key, const QString& path, const FileWriter::Result& written);

} // namespace marbletray
