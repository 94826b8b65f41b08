# Benchmarks (bench/*.cpp) and fuzz targets (tests/fuzz/*_fuzz.cpp): targets of every preset that
# can run them, so they build with the rooms and cannot rot. The bench/ scripts run them for
# figures; ctest runs each once in a quick mode (label "olcum") and each fuzz target for a few
# seconds from the corpus in tests/fuzz/korpus (label "fuzz", where QUORVIN_FUZZ_SANIYE > 0).

set(QUORVIN_FUZZ_SANIYE 0 CACHE STRING "Seconds ctest runs each fuzz target (0: not run)")
set(OLCUM_KLASORU ${CMAKE_BINARY_DIR}/olcum)

# olcum_hedefi(NAME PRODUCT|- SOURCE... LINK room...): a benchmark or fuzz executable; PRODUCT
# compiles the product code in (src/program/urun_kodu.cpp), "-" when the source defines it.
function(olcum_hedefi ad urun)
  cmake_parse_arguments(PARSE_ARGV 2 o "" "" "LINK")
  set(dosyalar ${o_UNPARSED_ARGUMENTS})
  if(NOT urun STREQUAL "-")
    list(APPEND dosyalar ${CMAKE_SOURCE_DIR}/src/program/urun_kodu.cpp)
  endif()
  add_executable(${ad} ${dosyalar})
  if(NOT urun STREQUAL "-")
    target_compile_definitions(${ad} PRIVATE QUORVIN_URUN_KODU="${urun}")
  endif()
  target_include_directories(${ad} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${ad} PRIVATE ${ODA_UYARILARI})
  target_link_libraries(${ad} PRIVATE ${o_LINK})
  set_target_properties(${ad} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEST_KLASORU})
endfunction()

# A quick run of a benchmark: small figures, only that it still runs and reports no error.
function(olcum_testi ad)
  add_test(NAME olcum.${ad} COMMAND ${ARGN} WORKING_DIRECTORY ${TEST_KLASORU})
  set_tests_properties(olcum.${ad} PROPERTIES LABELS olcum TIMEOUT 120
    ENVIRONMENT "QUORVIN_VERI=${OLCUM_KLASORU}/${ad};QUORVIN_TEST_KLASORU=${TEST_KLASORU}")
  file(MAKE_DIRECTORY ${OLCUM_KLASORU}/${ad})
endfunction()

olcum_hedefi(konsol_yuk - ${CMAKE_SOURCE_DIR}/bench/konsol_yuk.cpp LINK quorvin_console)
olcum_testi(konsol_yuk konsol_yuk 2 200 yok-islem)
# The listener under a flood of stopped heads and under connections that never read (bench/konsol_sel.sh).
olcum_hedefi(konsol_sel nakro ${CMAKE_SOURCE_DIR}/bench/konsol_sel.cpp LINK quorvin_console)
olcum_testi(konsol_sel konsol_sel hizli)
olcum_hedefi(kopru_dagitim - ${CMAKE_SOURCE_DIR}/bench/kopru_dagitim.cpp LINK quorvin_bridge)
olcum_testi(kopru_dagitim kopru_dagitim 1000 1)
olcum_hedefi(gunluk_kuyruk - ${CMAKE_SOURCE_DIR}/bench/gunluk_kuyruk.cpp LINK quorvin_console)
olcum_testi(gunluk_kuyruk gunluk_kuyruk 8 1)

if(WIN32)
  # The page bridge's burst in the Windows window with the stand-in loader (bench/pencere_patlama.sh).
  olcum_hedefi(pencere_patlama - ${CMAKE_SOURCE_DIR}/bench/pencere_patlama_windows.cpp
    LINK quorvin_window quorvin_bridge)
  add_dependencies(pencere_patlama webview2_vekil)
  olcum_testi(pencere_patlama pencere_patlama 200 1)
endif()

if(NOT WIN32)
  # A pseudo-terminal linked under /dev: needs root, like the bench script.
  olcum_hedefi(seri_hiz ravik ${CMAKE_SOURCE_DIR}/bench/seri_hiz.cpp LINK quorvin_bridge)
  olcum_testi(seri_hiz seri_hiz 1 20)
  # Download + verify and unpacking against curl and bsdtar (bench/indirme_zip.sh).
  olcum_hedefi(indirme_zip nakro ${CMAKE_SOURCE_DIR}/bench/indirme_zip.cpp LINK quorvin_server)
  olcum_testi(indirme_zip indirme_zip hizli)
  # The bare engine beside the window (bench/pencere_acilis.sh); built only, it needs a desktop.
  add_executable(yalin_webkit ${CMAKE_SOURCE_DIR}/bench/yalin_webkit.cpp)
  target_link_libraries(yalin_webkit PRIVATE PkgConfig::WEBKITGTK)
  add_dependencies(yalin_webkit quorvin_sayfa)  # its "modul" echo
  set_target_properties(yalin_webkit PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TEST_KLASORU})

  # Fuzz targets, driven by tests/fuzz/fuzz_surucu.cpp (random mutation from the corpus and the
  # dictionary; the sanitizers of the preset catch the faults).
  set(FUZZ_SURUCU ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_surucu.cpp)
  olcum_hedefi(http_basi_fuzz - ${FUZZ_SURUCU} ${CMAKE_SOURCE_DIR}/tests/fuzz/http_basi_fuzz.cpp
    LINK quorvin_console)
  olcum_hedefi(kopru_fuzz - ${FUZZ_SURUCU} ${CMAKE_SOURCE_DIR}/tests/fuzz/kopru_fuzz.cpp LINK quorvin_bridge)
  if(QUORVIN_FUZZ_SANIYE GREATER 0)
    foreach(ad http_basi kopru)
      set(cikti ${OLCUM_KLASORU}/fuzz-${ad})
      file(MAKE_DIRECTORY ${cikti})
      add_test(NAME fuzz.${ad}
        COMMAND ${ad}_fuzz ${CMAKE_SOURCE_DIR}/tests/fuzz/korpus/${ad} ${CMAKE_SOURCE_DIR}/tests/fuzz/${ad}.dict
                ${QUORVIN_FUZZ_SANIYE} ${cikti}
        WORKING_DIRECTORY ${cikti})
      set_tests_properties(fuzz.${ad} PROPERTIES LABELS fuzz TIMEOUT 120
        ENVIRONMENT "QUORVIN_VERI=${cikti}/veri;UBSAN_OPTIONS=print_stacktrace=1:abort_on_error=1;ASAN_OPTIONS=abort_on_error=1:detect_leaks=1")
    endforeach()
  endif()
endif()
