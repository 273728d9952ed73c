#pragma once

namespace marbletray::test {

/// How long a test waits for something that must happen: long enough for a loaded machine
/// (the sanitizer builds on two cores), and paid in full only when the test fails.
inline constexpr int waitMs = 15000;

} // namespace marbletray::test
