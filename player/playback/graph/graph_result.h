#pragma once
// Result codes of the graph layer: signed 32-bit, negative is failure, in the
// platform's usual values so that messages show familiar numbers.
#include <cstdint>

namespace solvanta::graph {

using Result = std::int32_t;

inline constexpr Result kOk = 0;
inline constexpr Result kFalse = 1;
inline constexpr Result kNotImpl = static_cast<Result>(0x80004001u);
inline constexpr Result kNoInterface = static_cast<Result>(0x80004002u);
inline constexpr Result kFail = static_cast<Result>(0x80004005u);
inline constexpr Result kInvalidArg = static_cast<Result>(0x80070057u);
inline constexpr Result kFileNotFound = static_cast<Result>(0x80070002u);
inline constexpr Result kTimeout = static_cast<Result>(0x800705B4u);
inline constexpr Result kCannotRender = static_cast<Result>(0x80040218u);
inline constexpr Result kWrongState = static_cast<Result>(0x80040227u);

constexpr bool Failed(Result r) { return r < 0; }
constexpr bool Succeeded(Result r) { return r >= 0; }

}  // namespace solvanta::graph
