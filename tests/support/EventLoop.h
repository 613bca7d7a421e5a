#pragma once

#include <chrono>
#include <functional>

namespace orvo::test {

// Runs the event loop until `condition` holds; false when `limit` passed first.
// The limit only stops a hung test: a machine with every core busy may take
// many times longer than an idle one, so it is far above what anything
// waited for needs.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs the event loop for `duration`, to show that nothing happens meanwhile.
void spin(std::chrono::milliseconds duration);

} // namespace orvo::test
