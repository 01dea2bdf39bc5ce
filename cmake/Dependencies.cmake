# Every library comes from the system; scripts/packages.txt names the Debian packages.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The native core.
find_package(ZLIB REQUIRED)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)

# The SDK.
find_package(fmt REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)

# The Linux backend.
find_package(CURL 7.87 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(GMODULE REQUIRED IMPORTED_TARGET gmodule-2.0)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

if(QUORRIN_BUILD_TESTS)
  find_package(benchmark REQUIRED)
  find_package(CLI11 REQUIRED)
  find_package(GTest REQUIRED)
  pkg_check_modules(X11_TESTING REQUIRED IMPORTED_TARGET cairo-xlib x11 xtst)
  pkg_check_modules(WAYLAND_TESTING REQUIRED IMPORTED_TARGET wayland-client)
endif()
