# Every third-party library comes from Debian's packages: scripts/setup
# installs what the application needs, scripts/setup --tests what only the
# tests need.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(GTK4 REQUIRED IMPORTED_TARGET gtk4)
# GLib's session bus client alone, for tools that talk to a running window.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
# Fonts for text a saved PDF sets beyond the standard Helvetica: found with
# fontconfig, shaped, outlined and subset with HarfBuzz.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz harfbuzz-subset)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
# Without GoogleTest (a machine set up for running the application only) the
# application and tools still configure and build; the tests are left out.
if(PV_BUILD_TESTS)
  find_package(GTest)
  if(NOT GTest_FOUND)
    message(STATUS "GoogleTest not found: the tests are not built (scripts/setup --tests installs it)")
    set(PV_BUILD_TESTS OFF)
  endif()
endif()
