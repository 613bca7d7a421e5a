#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>

namespace orvo::test {

// QCoro::waitFor never returns when the awaited task throws; this runs the
// task to its end in a nested event loop and rethrows its exception here.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<Outcome<T>> captured(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

struct VoidOutcome {
    std::exception_ptr error;
};

inline QCoro::Task<VoidOutcome> capturedVoid(QCoro::Task<> task)
{
    VoidOutcome outcome;
    try {
        co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

template <typename T>
T await(QCoro::Task<T>&& task)
{
    Outcome<T> outcome = QCoro::waitFor(captured(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

inline void await(QCoro::Task<>&& task)
{
    if (const VoidOutcome outcome = QCoro::waitFor(capturedVoid(std::move(task))); outcome.error)
        std::rethrow_exception(outcome.error);
}

} // namespace orvo::test
