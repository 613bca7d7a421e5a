#pragma once

#include <QtGlobal>

#include <optional>
#include <string_view>

// The values that Qt's JSON reading gives a number token of "library.json",
// for the streaming reader. Nothing means "not certain": a token that Qt
// refuses, or one it reads in a way of its own (a value that underflows, an
// integer of -2^63 that is not written exactly, a token too long for its
// converter), is left to the general reader.
namespace orvo::library_codec::numbers {

// An integer field: a whole value inside the signed 64-bit range. A token
// with a fraction or an exponent reads as its double, as Qt does.
std::optional<qint64> integerValue(std::string_view token);

// A number field: any finite double.
std::optional<double> numberValue(std::string_view token);

} // namespace orvo::library_codec::numbers
