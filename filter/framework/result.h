// Result codes of the media framework: signed 32-bit, negative is failure.
#pragma once

#include <cstdint>

namespace kovalmo::fw {

using HRESULT = int32_t;

// The codes have the top bit set and do not fit a positive int32_t; the cast keeps the bits and
// makes them negative, so 0x80004001 becomes -2147467263.
constexpr HRESULT MakeFailure(uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
// Positive, so Succeeded() is true for it; code that treats it as a refusal or a stop must compare
// with S_OK.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeFailure(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeFailure(0x80004002);
inline constexpr HRESULT E_FAIL = MakeFailure(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeFailure(0x8000FFFF);
inline constexpr HRESULT E_INVALIDARG = MakeFailure(0x80070057);
// Also a success code: a loop over GetMediaType has to test for S_OK, as Failed() would never end
// it.
inline constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
inline constexpr HRESULT VFW_E_NOT_CONNECTED = MakeFailure(0x80040209);
inline constexpr HRESULT VFW_E_NO_ALLOCATOR = MakeFailure(0x8004020A);
inline constexpr HRESULT VFW_E_RUNTIME_ERROR = MakeFailure(0x8004020B);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = MakeFailure(0x80040204);
inline constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = MakeFailure(0x8004022A);
inline constexpr HRESULT VFW_E_WRONG_STATE = MakeFailure(0x80040227);
inline constexpr HRESULT VFW_E_NOT_COMMITTED = MakeFailure(0x80040211);
inline constexpr HRESULT VFW_E_TIMEOUT = MakeFailure(0x8004022E);
inline constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = MakeFailure(0x80040249);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

}  // namespace kovalmo::fw
