# nlohmann/json for the mingw-w64 build. The library is header-only and Debian installs it for the
# host only; the cross build sees just its folder (through a link in the build tree), never the
# rest of the host's /usr/include.
find_path(nlohmann_json_KLASOR nlohmann/json.hpp PATHS ${QUORVIN_HOST_INCLUDE} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(nlohmann_json_KLASOR AND NOT TARGET nlohmann_json::nlohmann_json)
  set(_baglanti ${CMAKE_BINARY_DIR}/disaridan)
  file(MAKE_DIRECTORY ${_baglanti})
  file(CREATE_LINK ${nlohmann_json_KLASOR}/nlohmann ${_baglanti}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_baglanti}
                                                                INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${_baglanti})
endif()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(nlohmann_json REQUIRED_VARS nlohmann_json_KLASOR)
