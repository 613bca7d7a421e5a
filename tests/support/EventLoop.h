#pragma once

#include <chrono>
#include <functional>

namespace orvo::test {

// Runs the event loop until `condition` holds; false when `limit` passed first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(2));

// Runs the event loop for `duration`, to show that nothing happens meanwhile.
void spin(std::chrono::milliseconds duration);

} // namespace orvo::test
