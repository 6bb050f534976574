// The program's version and the defaults of the addresses it names to the user
// (base/product_addresses.h): the version heads the bug report and names crash
// dumps.
#pragma once

namespace QV {

inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 31;
inline constexpr int kVersionBuild = 40;

// Placeholders under the reserved top-level domain ".invalid", which never
// resolves, until the installed settings give the real addresses: no report
// can reach a stranger who owns a look-alike domain.
inline constexpr const wchar_t* kSupportAddress = L"support@quorvandale.example.invalid";
inline constexpr const wchar_t* kWebSite = L"https://quorvandale.example.invalid/";

} // namespace QV
