# Cross-compiling for 64-bit Windows with mingw-w64; programs run under wine.
# The dependencies (static libxml2, GoogleTest) are looked for in VOK_WIN_DEPS
# (environment), by default build-win/deps beside this file's folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VOK_MINGW x86_64-w64-mingw32)

# The -posix compilers: the default ones use the win32 thread model, which
# lacks std::thread and std::mutex.
set(CMAKE_C_COMPILER ${VOK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VOK_MINGW}-windres)
set(CMAKE_AR ${VOK_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VOK_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

if(DEFINED ENV{VOK_WIN_DEPS})
  set(VOK_WIN_DEPS $ENV{VOK_WIN_DEPS})
else()
  get_filename_component(VOK_WIN_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build-win/deps ABSOLUTE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${VOK_MINGW} ${VOK_WIN_DEPS}/libxml2 ${VOK_WIN_DEPS}/gtest)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Keep pkg-config away from the build machine's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${VOK_WIN_DEPS}/libxml2/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# One self-contained .exe per program: no runtime DLLs to find under wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test discovery and ctest run the programs through wine (wine-run); wine
# shows the build machine's root folder as drive Z:.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
set(VOK_HOST_PATH_PREFIX "Z:")
