# Resources compiled into the program: embedded files on every build, and on
# Windows the icon group and version block of each product executable.
# Everything is generated at build time into ${CMAKE_BINARY_DIR}/kaynaklar.

get_filename_component(QUORVIN_KAYNAK_KOKU "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(QUORVIN_KAYNAK_CIKTI "${CMAKE_BINARY_DIR}/kaynaklar")
set(QUORVIN_IKON_URET "${QUORVIN_KAYNAK_KOKU}/tools/ikon_uret.py")

# Files of src/resources embedded by name; gomuluKaynak("<name>") returns them.
set(GOMULU_KAYNAKLAR
  cevrimdisi.html
  konsol.html
  kopru.js
)

# Display names for the version block, in UTF-8 (the .rc declares code page 65001).
set(URUN_ADI_ravik "RAVIK Kasa")
set(URUN_ADI_nakro "NAKRO")
set(URUN_ADI_dovel "DOVEL Masaüstü")
set(URUN_ADI_lunet "LUNET")

# The console icon, the one generated file that is embedded.
set(QUORVIN_KONSOL_IKONU "${QUORVIN_KAYNAK_CIKTI}/ikon.png")

function(gomulu_kaynaklar hedef)
  set(cikti "${QUORVIN_KAYNAK_CIKTI}/gomulu_veri.cpp")
  set(gom "${QUORVIN_KAYNAK_KOKU}/tools/gom.py")

  add_custom_command(
    OUTPUT "${QUORVIN_KONSOL_IKONU}"
    COMMAND "${Python3_EXECUTABLE}" "${QUORVIN_IKON_URET}" konsol "${QUORVIN_KONSOL_IKONU}"
    DEPENDS "${QUORVIN_IKON_URET}"
    COMMENT "Drawing the console icon"
    VERBATIM)

  set(argumanlar "ikon.png=${QUORVIN_KONSOL_IKONU}")
  set(girdiler "${QUORVIN_KONSOL_IKONU}")
  foreach(ad IN LISTS GOMULU_KAYNAKLAR)
    set(yol "${QUORVIN_KAYNAK_KOKU}/src/resources/${ad}")
    list(APPEND argumanlar "${ad}=${yol}")
    list(APPEND girdiler "${yol}")
  endforeach()

  add_custom_command(
    OUTPUT "${cikti}"
    COMMAND "${Python3_EXECUTABLE}" "${gom}" "${cikti}" ${argumanlar}
    DEPENDS "${gom}" ${girdiler}
    COMMENT "Embedding resources"
    VERBATIM)
  target_sources(${hedef} PRIVATE "${cikti}")
endfunction()

if(WIN32)
  # urun_kaynaklari(kod [HEDEF target] [SURUM x.y.z]): the product's resources into target
  # (default: the product's own executable), with the version block of SURUM (default: the
  # project's version).
  function(urun_kaynaklari kod)
    cmake_parse_arguments(UK "" "HEDEF;SURUM" "" ${ARGN})
    if(NOT UK_HEDEF)
      set(UK_HEDEF ${kod})
    endif()
    if(NOT UK_SURUM)
      set(UK_SURUM "${PROJECT_VERSION}")
    endif()
    if(NOT DEFINED URUN_ADI_${kod})
      message(FATAL_ERROR "urun_kaynaklari: unknown product code '${kod}'")
    endif()
    set(ikon "${QUORVIN_KAYNAK_CIKTI}/${kod}.ico")
    set(rc "${QUORVIN_KAYNAK_CIKTI}/${UK_HEDEF}.rc")
    set(manifest "${QUORVIN_KAYNAK_CIKTI}/${UK_HEDEF}.manifest")

    if(NOT TARGET ikon_${kod})
      add_custom_command(
        OUTPUT "${ikon}"
        COMMAND "${Python3_EXECUTABLE}" "${QUORVIN_IKON_URET}" ico ${kod} "${ikon}"
        DEPENDS "${QUORVIN_IKON_URET}"
        COMMENT "Drawing the icon group of ${kod}"
        VERBATIM)
      add_custom_target(ikon_${kod} DEPENDS "${ikon}")
    endif()

    if(NOT UK_SURUM MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
      message(FATAL_ERROR "urun_kaynaklari: the version '${UK_SURUM}' needs three numeric parts")
    endif()
    set(RC_KOD "${kod}")
    set(RC_AD "${URUN_ADI_${kod}}")
    set(RC_IKON "${ikon}")
    set(RC_MANIFEST "${manifest}")
    set(RC_SURUM "${UK_SURUM}")
    set(RC_SURUM_VIRGUL "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
    configure_file("${QUORVIN_KAYNAK_KOKU}/src/resources/urun.manifest.in" "${manifest}" @ONLY)
    configure_file("${QUORVIN_KAYNAK_KOKU}/src/resources/urun.rc.in" "${rc}" @ONLY)

    # windres does not report the icon or the manifest as dependencies; name them here.
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ikon};${manifest}")
    add_dependencies(${UK_HEDEF} ikon_${kod})
    target_sources(${UK_HEDEF} PRIVATE "${rc}")
  endfunction()
endif()
