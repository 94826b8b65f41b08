# Reference tools that benchmarks measure against in the same run, used where installed.
if(TARGET konsol_yuk AND NOT WIN32)
  find_path(CPP_HTTPLIB_BASLIK httplib.h)
  find_library(CPP_HTTPLIB_KUTUPHANE cpp-httplib)
  if(CPP_HTTPLIB_BASLIK AND CPP_HTTPLIB_KUTUPHANE)
    # The library was built with these; its classes must be seen the same way.
    target_compile_definitions(konsol_yuk PRIVATE QUORVIN_HTTPLIB_KIYAS CPPHTTPLIB_OPENSSL_SUPPORT
                                                  CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)
    target_link_libraries(konsol_yuk PRIVATE ${CPP_HTTPLIB_KUTUPHANE})
  endif()
endif()
