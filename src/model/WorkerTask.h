#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent>

#include <exception>
#include <optional>
#include <type_traits>

namespace orvo {

// Runs `work` on the shared thread pool and resumes the awaiting coroutine
// on its own thread with the result, or with the exception that `work`
// threw (QtConcurrent alone would only carry QException types).
template <typename Work>
auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using T = std::invoke_result_t<Work>;
    constexpr bool isVoid = std::is_void_v<T>;
    struct Outcome {
        std::optional<std::conditional_t<isVoid, bool, T>> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> future = QtConcurrent::run([work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            if constexpr (isVoid) {
                work();
                outcome.value.emplace(true);
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!isVoid)
        co_return std::move(*outcome.value);
}

} // namespace orvo
