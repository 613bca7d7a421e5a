#include "store/LibraryNumbers.h"

#include "model/JsonReader.h"

#include <charconv>
#include <cmath>

namespace orvo::library_codec::numbers {

namespace {

constexpr double twoTo63 = 9223372036854775808.0;
// Far below what Qt's converter reads digit for digit.
constexpr std::size_t longestToken = 256;

bool hasNonZeroDigit(std::string_view token)
{
    for (const char c : token) {
        if (c == 'e' || c == 'E')
            return false;
        if (c >= '1' && c <= '9')
            return true;
    }
    return false;
}

std::optional<double> doubleOf(std::string_view token)
{
    if (token.size() > longestToken)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    // Underflow, and zero spelt with an exponent, are Qt's converter's call.
    if (value == 0 && (hasNonZeroDigit(token) || token.find_first_of("eE") != std::string_view::npos))
        return std::nullopt;
    // Qt's reader keeps -2^63 only when it is spelt exactly (the general
    // reader guards against Qt folding nearby values into it).
    if (value == -twoTo63 && !json::isExactInt64Minimum(token))
        return std::nullopt;
    return value;
}

bool isWholeInRange(double value)
{
    return value >= -twoTo63 && value < twoTo63 && std::trunc(value) == value;
}

} // namespace

std::optional<qint64> integerValue(std::string_view token)
{
    if (token.find_first_of(".eE") == std::string_view::npos) {
        qint64 value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error == std::errc() && end == token.data() + token.size())
            return value;
        // Beyond the range, Qt reads the token as a double.
    }
    const std::optional<double> value = doubleOf(token);
    if (!value || !isWholeInRange(*value))
        return std::nullopt;
    return qint64(*value);
}

std::optional<double> numberValue(std::string_view token)
{
    std::optional<double> value = doubleOf(token);
    // Qt keeps a whole value in range as an integer, so -0 reads as 0.
    if (value && isWholeInRange(*value))
        value = double(qint64(*value));
    return value;
}

} // namespace orvo::library_codec::numbers
