# Cross build for 64-bit Arm Linux with Debian's cross compiler (gcc-aarch64-linux-gnu,
# g++-aarch64-linux-gnu) over the root scripts/arm64-deps unpacks; tests run under qemu-aarch64.
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DVELMORA_ARM64_ROOT="$(scripts/arm64-deps | tail -n1)"
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The root is given once; the checks cmake compiles in scratch projects see it through the
# environment.
if(NOT VELMORA_ARM64_ROOT AND DEFINED ENV{VELMORA_ARM64_ROOT})
  set(VELMORA_ARM64_ROOT $ENV{VELMORA_ARM64_ROOT})
endif()
if(NOT VELMORA_ARM64_ROOT OR NOT EXISTS "${VELMORA_ARM64_ROOT}/usr/include/SDL2/SDL.h")
  message(FATAL_ERROR "VELMORA_ARM64_ROOT must name the root scripts/arm64-deps prints "
                      "(got '${VELMORA_ARM64_ROOT}')")
endif()
set(ENV{VELMORA_ARM64_ROOT} ${VELMORA_ARM64_ROOT})
set(VELMORA_ARM64_ROOT ${VELMORA_ARM64_ROOT} CACHE PATH "The arm64 root from scripts/arm64-deps")

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The root has the C library and libstdc++ of the same versions as the cross compiler's own.
set(CMAKE_SYSROOT ${VELMORA_ARM64_ROOT})
set(CMAKE_FIND_ROOT_PATH ${VELMORA_ARM64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the root's .pc files and prefixes their paths with the root.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VELMORA_ARM64_ROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${VELMORA_ARM64_ROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${VELMORA_ARM64_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# ctest and gtest's test discovery run the programs through the emulator, with the root's loader
# and libraries.
find_program(VELMORA_QEMU_AARCH64 qemu-aarch64)
if(VELMORA_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_QEMU_AARCH64} -L ${VELMORA_ARM64_ROOT})
endif()

# JNI's headers are the same on every 64-bit Linux: the build machine's JDK lends them to the core
# library, which links no JVM (the JVM tests stay with the machine's own build). FindJNI also
# asks for the JVM's library, so it is named, never linked.
find_program(VELMORA_HOST_JAVAC javac)
if(VELMORA_HOST_JAVAC)
  get_filename_component(VELMORA_HOST_JDK ${VELMORA_HOST_JAVAC} REALPATH)
  get_filename_component(VELMORA_HOST_JDK ${VELMORA_HOST_JDK} DIRECTORY)
  get_filename_component(VELMORA_HOST_JDK ${VELMORA_HOST_JDK} DIRECTORY)
  if(EXISTS ${VELMORA_HOST_JDK}/include/linux/jni_md.h)
    # Forced: a search made before (in the root, where there is no JDK) cached NOTFOUND.
    set(JAVA_INCLUDE_PATH ${VELMORA_HOST_JDK}/include CACHE PATH "jni.h" FORCE)
    set(JAVA_INCLUDE_PATH2 ${VELMORA_HOST_JDK}/include/linux CACHE PATH "jni_md.h" FORCE)
    set(JAVA_AWT_INCLUDE_PATH ${VELMORA_HOST_JDK}/include CACHE PATH "jawt.h" FORCE)
    set(JAVA_JVM_LIBRARY ${VELMORA_HOST_JDK}/lib/server/libjvm.so CACHE FILEPATH "not linked"
        FORCE)
  endif()
endif()
