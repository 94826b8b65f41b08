# Size of the Windows release executables. Most of the program waits on people, pages and the
# network, so it is built for size; the few files that move bulk data keep their speed.
if(WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release")
  set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
  set_source_files_properties(
    ${CMAKE_SOURCE_DIR}/src/core/ozet.cpp ${CMAKE_SOURCE_DIR}/src/core/ozet_windows.cpp
    ${CMAKE_SOURCE_DIR}/src/server/zip.cpp ${CMAKE_SOURCE_DIR}/src/server/indirme.cpp
    DIRECTORY ${CMAKE_SOURCE_DIR}
    # The shared precompiled header is built for size; these files parse the headers themselves.
    PROPERTIES COMPILE_OPTIONS -O2 SKIP_PRECOMPILE_HEADERS ON)
endif()
