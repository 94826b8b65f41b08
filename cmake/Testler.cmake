# One GoogleTest executable per folder of tests/, fixtures beside them.
enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

set(TEST_KLASORU ${CMAKE_BINARY_DIR}/testler)
if(WIN32)
  # Wine sees the Linux root as drive Z:.
  set(KAYNAK_YOLU "Z:${CMAKE_SOURCE_DIR}")
else()
  set(KAYNAK_YOLU "${CMAKE_SOURCE_DIR}")
  # The tests' windows run from their own folder: the page module goes beside them too.
  add_custom_command(TARGET quorvin_sayfa POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TEST_KLASORU}/sayfa-eklentisi
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:quorvin_sayfa> ${TEST_KLASORU}/sayfa-eklentisi/
    VERBATIM)
endif()

# Shared test helpers.
file(GLOB ORTAK_TEST CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/ortak/*.cpp)
platform_suz(ORTAK_TEST)
# Registers itself at start-up, so nothing would pull it out of a library: every test executable
# compiles it (test_yurutulebilir).
set(GOREV_SONU ${CMAKE_SOURCE_DIR}/tests/ortak/gorev_sonu.cpp)
list(REMOVE_ITEM ORTAK_TEST ${GOREV_SONU})
add_library(test_ortak STATIC ${ORTAK_TEST})
target_include_directories(test_ortak PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(test_ortak PUBLIC quorvin_core GTest::gtest GTest::gmock)
target_compile_definitions(test_ortak PUBLIC QUORVIN_KAYNAK_KLASORU="${KAYNAK_YOLU}")
# Test code gains nothing from heavy optimisation and dominates the build time.
target_compile_options(test_ortak PUBLIC -O1)
# One precompiled header for every test executable (same flags, so it can be reused).
target_precompile_headers(test_ortak PRIVATE
  <gtest/gtest.h> <gmock/gmock.h> <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional>
  <string> <string_view> <thread> <vector> <nlohmann/json.hpp>)

# Fixtures: tests/fixtures/NAME.cpp, NAME_linux.cpp or NAME_windows.cpp -> executable NAME,
# built as the product "nakro" against the server room unless named below.
set(FIKSTUR_ODASI_kopru_vekil_sunucu quorvin_bridge)
set(FIKSTUR_URUNU_kopru_vekil_sunucu ravik)
set(FIKSTUR_ODASI_cevrimdisi_sayfasi quorvin_window)
file(GLOB FIKSTURLER CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fixtures/*.cpp)
platform_suz(FIKSTURLER)
# The stand-in of the WebView2 loader is a DLL, not an executable (below).
list(FILTER FIKSTURLER EXCLUDE REGEX "/webview2_vekil_windows\\.cpp$")
set(FIKSTUR_HEDEFLERI)
foreach(f IN LISTS FIKSTURLER)
  get_filename_component(ad ${f} NAME_WE)
  string(REGEX REPLACE "_(linux|windows)$" "" ad ${ad})
  add_executable(${ad} ${f} ${CMAKE_SOURCE_DIR}/src/program/urun_kodu.cpp)
  if(NOT DEFINED FIKSTUR_ODASI_${ad})
    set(FIKSTUR_ODASI_${ad} quorvin_server)
  endif()
  if(NOT DEFINED FIKSTUR_URUNU_${ad})
    set(FIKSTUR_URUNU_${ad} nakro)
  endif()
  target_compile_definitions(${ad} PRIVATE QUORVIN_URUN_KODU="${FIKSTUR_URUNU_${ad}}")
  target_link_libraries(${ad} PRIVATE ${FIKSTUR_ODASI_${ad}})
  # Header-only stand-ins of tests/ortak (the loop-back port).
  target_include_directories(${ad} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${ad} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEST_KLASORU})
  list(APPEND FIKSTUR_HEDEFLERI ${ad})
endforeach()

# The stand-in WebView2 loader: "WebView2Loader.dll" in a folder of its own, so that only the tests
# that point the program folder there find an embedded-window runtime.
if(WIN32)
  add_library(webview2_vekil SHARED ${CMAKE_SOURCE_DIR}/tests/fixtures/webview2_vekil_windows.cpp)
  set_target_properties(webview2_vekil PROPERTIES PREFIX "" OUTPUT_NAME WebView2Loader
    RUNTIME_OUTPUT_DIRECTORY ${TEST_KLASORU}/webview2_vekil)
  target_compile_definitions(webview2_vekil PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_libraries(webview2_vekil PRIVATE ole32 ws2_32)
  target_link_options(webview2_vekil PRIVATE -static)
  list(APPEND FIKSTUR_HEDEFLERI webview2_vekil)
endif()

# The stand-in desktop services speak D-Bus.
if(TARGET masaustu_vekil)
  target_link_libraries(masaustu_vekil PRIVATE PkgConfig::WEBKITGTK)
endif()

# The room each folder of tests/ tests: its executable links that room alone (and what the
# room itself needs).
set(TEST_ODASI_core quorvin_core)
set(TEST_ODASI_baslangic quorvin_program)
set(TEST_ODASI_suruculer quorvin_program)
set(TEST_ODASI_server quorvin_server)
set(TEST_ODASI_window quorvin_window)
set(TEST_ODASI_bridge quorvin_bridge)
set(TEST_ODASI_console quorvin_console)
set(TEST_ODASI_kaynaklar quorvin_kaynaklar)

# The suites run the product executables (end-to-end runs, the window's and the start-up's tests);
# a preset that runs only the rooms' own tests need not build them.
option(QUORVIN_TEST_URUNLERI "Test executables depend on the product executables" ON)

# One test executable of a room from the given files; the product code is "nakro" unless the
# room's tests say otherwise.
function(test_yurutulebilir hedef oda)
  if(NOT DEFINED TEST_ODASI_${oda})
    message(FATAL_ERROR "tests/${oda}: no room named for it in cmake/Testler.cmake")
  endif()
  # The embedded files' tests link no room that runs tasks.
  if(oda STREQUAL "kaynaklar")
    add_executable(${hedef} ${ARGN})
  else()
    add_executable(${hedef} ${ARGN} ${GOREV_SONU})
  endif()
  target_link_libraries(${hedef} PRIVATE ${TEST_ODASI_${oda}} test_ortak GTest::gtest_main)
  target_precompile_headers(${hedef} REUSE_FROM test_ortak)
  set_target_properties(${hedef} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEST_KLASORU})
  if(FIKSTUR_HEDEFLERI)
    add_dependencies(${hedef} ${FIKSTUR_HEDEFLERI})
  endif()
  if(QUORVIN_TEST_URUNLERI)
    add_dependencies(${hedef} ${URUNLER})
  endif()
endfunction()

file(GLOB TEST_ODALARI LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
foreach(oda IN LISTS TEST_ODALARI)
  if(NOT IS_DIRECTORY ${oda})
    continue()
  endif()
  get_filename_component(ad ${oda} NAME)
  file(GLOB dosyalar CONFIGURE_DEPENDS ${oda}/*_test.cpp ${oda}/*_test_linux.cpp ${oda}/*_test_windows.cpp)
  platform_suz(dosyalar)
  # End-to-end files (NAME_uctan_test*.cpp) run the real product executables: their own
  # executable, labelled "uctan" (ctest -L uctan / -LE uctan).
  set(uctan ${dosyalar})
  list(FILTER uctan INCLUDE REGEX "_uctan_test(_linux|_windows)?\\.cpp$")
  list(FILTER dosyalar EXCLUDE REGEX "_uctan_test(_linux|_windows)?\\.cpp$")
  set(ortam "QUORVIN_TEST_KLASORU=${TEST_KLASORU};QUORVIN_BUILD_KLASORU=${CMAKE_BINARY_DIR}")
  if(dosyalar)
    test_yurutulebilir(test_${ad} ${ad} ${dosyalar})
    gtest_discover_tests(test_${ad} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${ad}."
      WORKING_DIRECTORY ${TEST_KLASORU}
      PROPERTIES ENVIRONMENT "${ortam}")
  endif()
  if(uctan)
    test_yurutulebilir(test_${ad}_uctan ${ad} ${uctan})
    # The window's end-to-end run takes the product's single-instance lock, which another
    # test starting the same product at the same moment would find taken.
    set(yalniz)
    if(ad STREQUAL "window")
      set(yalniz RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(test_${ad}_uctan DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${ad}."
      WORKING_DIRECTORY ${TEST_KLASORU}
      # LABELS first: gtest_discover_tests flattens the list value of ENVIRONMENT.
      PROPERTIES LABELS uctan ${yalniz} ENVIRONMENT "${ortam}")
  endif()
endforeach()

# Benchmarks and fuzz targets.
include(${CMAKE_CURRENT_LIST_DIR}/Olcumler.cmake)

# The real console for the page tests' stepped preparation (tests/sayfa/sayfa_konsolu.cpp).
if(NOT WIN32)
  add_executable(sayfa_konsolu ${CMAKE_SOURCE_DIR}/tests/sayfa/sayfa_konsolu.cpp ${CMAKE_SOURCE_DIR}/src/program/urun_kodu.cpp)
  target_compile_definitions(sayfa_konsolu PRIVATE QUORVIN_URUN_KODU="nakro")
  target_link_libraries(sayfa_konsolu PRIVATE quorvin_console test_ortak)
  set_target_properties(sayfa_konsolu PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEST_KLASORU})
endif()

# Script tests (Linux only): tests/**/NAME_test.sh, run with bash from the source folder.
if(NOT WIN32)
  file(GLOB_RECURSE BETIK_TESTLER CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.sh)
  foreach(b IN LISTS BETIK_TESTLER)
    get_filename_component(ad ${b} NAME_WE)
    add_test(NAME betik.${ad} COMMAND bash ${b} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(betik.${ad} PROPERTIES ENVIRONMENT "QUORVIN_BUILD_KLASORU=${CMAKE_BINARY_DIR};QUORVIN_TEST_KLASORU=${TEST_KLASORU}")
  endforeach()
endif()

# Wine set-ups that a test process cannot make for itself (a COM port mapped in a Wine prefix of
# the test's own): tests/**/NAME_test_windows.sh, run with bash on the host for the Windows build.
if(WIN32)
  file(GLOB_RECURSE WINE_BETIKLERI CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test_windows.sh)
  foreach(b IN LISTS WINE_BETIKLERI)
    get_filename_component(ad ${b} NAME_WE)
    add_test(NAME betik.${ad} COMMAND bash ${b} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(betik.${ad} PROPERTIES ENVIRONMENT "QUORVIN_BUILD_KLASORU=${CMAKE_BINARY_DIR};QUORVIN_TEST_KLASORU=${TEST_KLASORU}")
  endforeach()
endif()
