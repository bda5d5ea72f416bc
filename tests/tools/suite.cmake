# The asset pack and the layout table: tools_tests (included from tests/CMakeLists.txt).
if(TARGET velmora_game)
  velmora_test_suite(tools_tests tools velmora_game velmora_engine
                     PkgConfig::WEBP PkgConfig::SDL2 PkgConfig::SDL2_MIXER PkgConfig::PUGIXML ZLIB::ZLIB)
  if(TARGET tools_tests)
    # The regeneration test runs the generator's own layout code in-process.
    target_sources(tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/make_assets/layout_gen.cpp
                                       ${CMAKE_SOURCE_DIR}/tools/make_assets/themes.cpp)
    target_include_directories(tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/make_assets)
    # Particle files go through the engine's parser once it exists; pugixml until then.
    if(EXISTS ${CMAKE_SOURCE_DIR}/engine/scene/particle_config.cpp)
      target_compile_definitions(tools_tests PRIVATE VELMORA_HAVE_PARTICLE_PARSER=1)
    endif()
  endif()
endif()
if(TARGET tools_tests AND NOT TARGET make-assets)
  # Without the generator (VELMORA_BUILD_TOOLS=OFF) the tests that run it are left out.
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tools/make_assets_cli_test.cpp
                              ${CMAKE_CURRENT_SOURCE_DIR}/tools/voices_test.cpp
                              PROPERTIES HEADER_FILE_ONLY ON)
endif()
if(TARGET tools_tests AND TARGET make-assets)
  # The command-line tests run the generator itself.
  add_dependencies(tools_tests make-assets)
  target_compile_definitions(tools_tests PRIVATE VELMORA_MAKE_ASSETS="$<TARGET_FILE:make-assets>")
  # The voice test speaks and encodes in-process with the generator's own sound code.
  pkg_check_modules(TOOLS_ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
  target_sources(tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/make_assets/sounds.cpp
                                     ${CMAKE_SOURCE_DIR}/tools/make_assets/audio.cpp
                                     ${CMAKE_SOURCE_DIR}/tools/make_assets/pack.cpp)
  target_include_directories(tools_tests PRIVATE ${MA_LAME_INCLUDE})
  target_link_libraries(tools_tests PRIVATE PkgConfig::TOOLS_ESPEAK ${MA_LAME_LIBRARY})
  # A pack this build made itself is compared with one made again under many jobs at once.
  if(NOT VELMORA_ASSET_DIR_OVERRIDE)
    target_compile_definitions(tools_tests PRIVATE VELMORA_OWN_PACK=1)
  endif()
endif()
