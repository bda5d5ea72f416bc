# The browser build, configured with emscripten's toolchain (scripts/web-build): the libraries
# come from the prefix scripts/web-deps builds; the asset generator, the desktop program, the
# tests and the benchmarks are left out.
set(VELMORA_WEB_DEPS "" CACHE PATH "Prefix of the web libraries (the last line of scripts/web-deps)")
if(NOT VELMORA_WEB_DEPS OR NOT EXISTS "${VELMORA_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "VELMORA_WEB_DEPS must name the prefix scripts/web-deps printed")
endif()

# The same target names the native build gets from pkg-config, over static archives named by
# path: a bare -lSDL2_mixer would make emcc fetch its own port.
set(_web_lib ${VELMORA_WEB_DEPS}/lib)
set(_web_inc ${VELMORA_WEB_DEPS}/include)
function(velmora_web_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(archives)
  foreach(a ${ARGN})
    list(APPEND archives ${_web_lib}/${a})
  endforeach()
  target_link_libraries(${name} INTERFACE ${archives})
  target_include_directories(${name} SYSTEM INTERFACE ${_web_inc} ${_web_inc}/SDL2)
endfunction()
velmora_web_library(PkgConfig::SDL2 libSDL2.a)
velmora_web_library(PkgConfig::SDL2_IMAGE libSDL2_image.a)
velmora_web_library(PkgConfig::SDL2_TTF libSDL2_ttf.a libfreetype.a)
velmora_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a)
velmora_web_library(PkgConfig::WEBP libwebpdemux.a libwebp.a)
velmora_web_library(PkgConfig::PNG libpng16.a)
velmora_web_library(PkgConfig::SQLITE3 libsqlite3.a)
velmora_web_library(PkgConfig::PUGIXML libpugixml.a)
velmora_web_library(ZLIB::ZLIB libz.a)
# One thread in the browser: the engine's locks compile to nothing there.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

add_subdirectory(engine)
add_subdirectory(game)
add_subdirectory(standin)
add_subdirectory(web)
