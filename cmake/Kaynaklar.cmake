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
  function(urun_kaynaklari kod)
    if(NOT DEFINED URUN_ADI_${kod})
      message(FATAL_ERROR "urun_kaynaklari: unknown product code '${kod}'")
    endif()
    set(ikon "${QUORVIN_KAYNAK_CIKTI}/${kod}.ico")
    set(rc "${QUORVIN_KAYNAK_CIKTI}/${kod}.rc")

    add_custom_command(
      OUTPUT "${ikon}"
      COMMAND "${Python3_EXECUTABLE}" "${QUORVIN_IKON_URET}" ico ${kod} "${ikon}"
      DEPENDS "${QUORVIN_IKON_URET}"
      COMMENT "Drawing the icon group of ${kod}"
      VERBATIM)

    if(NOT CMAKE_PROJECT_VERSION_PATCH MATCHES "^[0-9]+$")
      message(FATAL_ERROR "urun_kaynaklari: the project needs a three-part VERSION")
    endif()
    set(RC_KOD "${kod}")
    set(RC_AD "${URUN_ADI_${kod}}")
    set(RC_IKON "${ikon}")
    set(RC_SURUM "${CMAKE_PROJECT_VERSION_MAJOR}.${CMAKE_PROJECT_VERSION_MINOR}.${CMAKE_PROJECT_VERSION_PATCH}")
    set(RC_SURUM_VIRGUL "${CMAKE_PROJECT_VERSION_MAJOR},${CMAKE_PROJECT_VERSION_MINOR},${CMAKE_PROJECT_VERSION_PATCH},0")
    configure_file("${QUORVIN_KAYNAK_KOKU}/src/resources/urun.rc.in" "${rc}" @ONLY)

    # windres does not report the icon as a dependency; name it here.
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ikon}")
    target_sources(${kod} PRIVATE "${rc}")
  endfunction()
endif()
