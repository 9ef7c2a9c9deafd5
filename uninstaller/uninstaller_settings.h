#pragma once

// Addresses the uninstaller opens.
namespace uninstaller_settings {

// The product's mobile web page, opened when the removal is finished.
inline constexpr char kMobilePageUrl[] = "https://m.tellura.cn/";

}  // namespace uninstaller_settings
