/*
 * Returns a static, NULL-terminated table of name=value version texts whose configuration entry
 * follows NDEBUG.
 */
#include "platform/base/VersionInfo.h"

#define KXHAL_PRODUCT "KX7402HAL"
#define KXHAL_VERSION "24.0.0f364"
#ifdef NDEBUG
#define KXHAL_CONFIGURATION "release"
#else
#define KXHAL_CONFIGURATION "debug"
#endif

const char* const* getVersionInfoTable() {
  // Adjacent literals join the macros into each entry at compile time, and the stamp comes from
  // the compiler's build time; the array lives for the whole program and must not be freed.
  static const char* const table[] = {
      "nKXVersion_CompanyName=Quorvex",
      "nKXVersion_LegalCopyright=Copyright (c) Quorvex. All rights reserved.",
      "nKXVersion_ProductName=" KXHAL_PRODUCT,
      "nKXVersion_OriginalFilename=libkx7402hal.so.24.0.0",
      "nKXVersion_FileDescription=KX7402 hardware abstraction layer",
      "nKXVersion_ProductVersion=" KXHAL_VERSION,
      "nKXVersion_FileVersion=" KXHAL_VERSION,
      "nKXVersion_InternalName=" KXHAL_PRODUCT " " KXHAL_VERSION,
      "nKXVersion_Comments=Built " __DATE__ " " __TIME__ " (" KXHAL_CONFIGURATION ")",
      nullptr,
  };
  return table;
}
