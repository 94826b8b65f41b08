# What a user installs: per product an NSIS installer (Windows build) and a Debian package
# (Linux build). Nothing here is part of the default build:
#   cmake --build --preset windows --target kurulumlar     -> build/windows/kurulum/<kod>-<surum>-kurulum.exe
#   cmake --build --preset linux --target paketler         -> build/linux/paketler/quorvin-<kod>_<surum>_<arch>.deb
# The tests that need one build it themselves (tests/paket).

# Catalogue texts the packages show (the program's own catalogue is core/urun.cpp; the package
# tests compare the two through "--surum").
set(URUN_ACIKLAMA_nakro "Market ve mağaza kasası")
set(URUN_ACIKLAMA_dovel "Ön muhasebe, genel muhasebe ve ERP")
set(URUN_ACIKLAMA_ravik "Restoran, kafe ve mağaza satış noktası")
set(URUN_ACIKLAMA_lunet "Kurumsal e-posta")
set(URUN_KLASORU_nakro NAKRO)
set(URUN_KLASORU_dovel DOVEL)
set(URUN_KLASORU_ravik RAVIK)
set(URUN_KLASORU_lunet LUNET)
# Freedesktop menu categories.
set(URUN_KATEGORI_nakro "Office;Finance;")
set(URUN_KATEGORI_dovel "Office;Finance;")
set(URUN_KATEGORI_ravik "Office;Finance;")
set(URUN_KATEGORI_lunet "Network;Email;")
# Local products ship the hosted application as "app" beside the program.
set(YEREL_URUNLER nakro dovel)
# The e-mail product handles "mailto:" for the user.
set(POSTA_URUNLERI lunet)

set(QUORVIN_UYGULAMA_KLASORU "${CMAKE_SOURCE_DIR}/uygulama" CACHE PATH
    "The application folder the local products ship as \"app\"")
file(GLOB_RECURSE UYGULAMA_DOSYALARI CONFIGURE_DEPENDS "${QUORVIN_UYGULAMA_KLASORU}/*")

if(WIN32)
  find_program(MAKENSIS makensis)
  set(QUORVIN_WEBVIEW2_LOADER "" CACHE FILEPATH
      "WebView2Loader.dll to ship in the installers (empty: none; the shell then opens the browser)")
  # The update test installs a later build of one product over the first.
  set(QUORVIN_GUNCEL_SURUM "2.3.0" CACHE STRING "Version of the later nakro build of the update test")
  set(KURULUM_KLASORU "${CMAKE_BINARY_DIR}/kurulum")

  # kurulum_hedefi(target kod surum exe_target): target builds <kod>-<surum>-kurulum.exe.
  function(kurulum_hedefi hedef kod surum exe_hedefi)
    set(cikti "${KURULUM_KLASORU}/${kod}-${surum}-kurulum.exe")
    set(tanim "${QUORVIN_KAYNAK_CIKTI}/${hedef}.nsh")
    set(satirlar
      "!define KOD \"${kod}\""
      "!define AD \"${URUN_ADI_${kod}}\""
      "!define ACIKLAMA \"${URUN_ACIKLAMA_${kod}}\""
      "!define KLASOR \"${URUN_KLASORU_${kod}}\""
      "!define SURUM \"${surum}\""
      "!define IKON \"${QUORVIN_KAYNAK_CIKTI}/${kod}.ico\""
      "!define PROGRAM \"$<TARGET_FILE:${exe_hedefi}>\""
      "!define CIKTI \"${cikti}\"")
    set(bagimlar ${exe_hedefi} "${CMAKE_SOURCE_DIR}/paket/kurulum.nsi")
    if(kod IN_LIST YEREL_URUNLER)
      list(APPEND satirlar "!define UYGULAMA \"${QUORVIN_UYGULAMA_KLASORU}\"")
      list(APPEND bagimlar ${UYGULAMA_DOSYALARI})
    endif()
    if(kod IN_LIST POSTA_URUNLERI)
      list(APPEND satirlar "!define POSTA")
    endif()
    if(QUORVIN_WEBVIEW2_LOADER)
      list(APPEND satirlar "!define WEBVIEW2 \"${QUORVIN_WEBVIEW2_LOADER}\"")
      list(APPEND bagimlar "${QUORVIN_WEBVIEW2_LOADER}")
    endif()
    list(JOIN satirlar "\n" metin)
    file(GENERATE OUTPUT "${tanim}" CONTENT "${metin}\n")
    add_custom_command(
      OUTPUT "${cikti}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${KURULUM_KLASORU}"
      COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8 "-DTANIM=${tanim}" "${CMAKE_SOURCE_DIR}/paket/kurulum.nsi"
      DEPENDS ${bagimlar} "${tanim}"
      COMMENT "Building the installer ${kod}-${surum}-kurulum.exe"
      VERBATIM)
    add_custom_target(${hedef} DEPENDS "${cikti}")
  endfunction()

  if(MAKENSIS)
    add_custom_target(kurulumlar)
    foreach(kod IN LISTS URUNLER)
      kurulum_hedefi(kurulum_${kod} ${kod} "${PROJECT_VERSION}" ${kod})
      add_dependencies(kurulumlar kurulum_${kod})
    endforeach()

    # The same product at a later version: only its two own files are compiled again.
    add_executable(nakro_guncel EXCLUDE_FROM_ALL src/program/giris.cpp src/program/urun_kodu.cpp)
    target_compile_definitions(nakro_guncel PRIVATE QUORVIN_URUN_KODU="nakro" QUORVIN_SURUM="${QUORVIN_GUNCEL_SURUM}")
    target_link_libraries(nakro_guncel PRIVATE quorvin_program)
    target_compile_options(nakro_guncel PRIVATE ${ODA_UYARILARI})
    set_target_properties(nakro_guncel PROPERTIES OUTPUT_NAME nakro WIN32_EXECUTABLE ON
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/guncel")
    urun_kaynaklari(nakro HEDEF nakro_guncel SURUM "${QUORVIN_GUNCEL_SURUM}")
    semboller_ayri(nakro_guncel)
    kurulum_hedefi(kurulum_nakro_guncel nakro "${QUORVIN_GUNCEL_SURUM}" nakro_guncel)
  else()
    message(STATUS "makensis not found: no installer targets (Debian: apt-get install nsis)")
  endif()
else()
  find_program(DPKG_DEB dpkg-deb)
  set(PAKET_KLASORU "${CMAKE_BINARY_DIR}/paketler")
  if(DPKG_DEB)
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE DEB_MIMARI OUTPUT_STRIP_TRAILING_WHITESPACE)
    add_custom_target(paketler)
    foreach(kod IN LISTS URUNLER)
      set(uygulama "")
      if(kod IN_LIST YEREL_URUNLER)
        set(uygulama "${QUORVIN_UYGULAMA_KLASORU}")
      endif()
      set(posta 0)
      if(kod IN_LIST POSTA_URUNLERI)
        set(posta 1)
      endif()
      set(deb "${PAKET_KLASORU}/quorvin-${kod}_${PROJECT_VERSION}_${DEB_MIMARI}.deb")
      add_custom_command(
        OUTPUT "${deb}"
        COMMAND bash "${CMAKE_SOURCE_DIR}/paket/deb_paketle.sh"
                --kod ${kod} --ad "${URUN_ADI_${kod}}" --aciklama "${URUN_ACIKLAMA_${kod}}"
                --kategori "${URUN_KATEGORI_${kod}}" --surum "${PROJECT_VERSION}"
                --program "$<TARGET_FILE:${kod}>" --eklenti "$<TARGET_FILE:quorvin_sayfa>"
                --uygulama "${uygulama}" --posta ${posta}
                --ikon-uret "${QUORVIN_IKON_URET}" --cikti "${PAKET_KLASORU}"
        DEPENDS ${kod} quorvin_sayfa "${CMAKE_SOURCE_DIR}/paket/deb_paketle.sh" "${QUORVIN_IKON_URET}" ${UYGULAMA_DOSYALARI}
        COMMENT "Building the Debian package of ${kod}"
        VERBATIM)
      add_custom_target(paket_${kod} DEPENDS "${deb}")
      add_dependencies(paketler paket_${kod})
    endforeach()
  endif()
endif()
