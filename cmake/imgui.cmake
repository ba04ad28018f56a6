# Dear ImGui from IMGUI_DIR, built as static libraries with its warnings off.
#   imgui_headers   include paths only; our code compiles against these
#   imgui           the library as the program uses it
#   imgui_hooked    the same sources with the item hooks on, for the headless GUI tests
#   imgui_backends  the SDL2 platform and OpenGL 3 renderer backends
# NETSANDBOX_IMGUI_DOCKING is ON when that ImGui is the docking branch.

#-----------------------------------------------------------------------------
# Which Dear ImGui
#-----------------------------------------------------------------------------
# A build folder follows a switch made either way instead of keeping its first ImGui. In order:
#   1. -DIMGUI_DIR (or an edit of the cache) that differs from the folder last built with;
#   2. the environment's IMGUI_DIR, when it differs from what the environment said last time, so
#      that an unchanged environment does not undo an explicit -DIMGUI_DIR;
#   3. the folder last built with;
#   4. third_party/imgui, where scripts/setup fetches it.
set(imgui_env "$ENV{IMGUI_DIR}")
if(DEFINED CACHE{IMGUI_DIR} AND NOT "${IMGUI_DIR}" STREQUAL "${NETSANDBOX_IMGUI_DIR_BUILT}")
  set(imgui_dir "${IMGUI_DIR}")
  set(imgui_origin "-DIMGUI_DIR")
elseif(NOT imgui_env STREQUAL "" AND NOT imgui_env STREQUAL "${NETSANDBOX_IMGUI_ENV_SEEN}")
  set(imgui_dir "${imgui_env}")
  set(imgui_origin "the environment's IMGUI_DIR")
elseif(NOT "${NETSANDBOX_IMGUI_DIR_BUILT}" STREQUAL "")
  set(imgui_dir "${NETSANDBOX_IMGUI_DIR_BUILT}")
  set(imgui_origin "this build folder's cache")
else()
  set(imgui_dir "${CMAKE_SOURCE_DIR}/third_party/imgui")
  set(imgui_origin "the default")
endif()
# One spelling per folder, so that "dir/" and "dir" are no switch. A relative path in the environment
# is taken from the shell's working directory, as scripts/setup takes it.
set(imgui_base "${CMAKE_SOURCE_DIR}")
if(imgui_origin STREQUAL "the environment's IMGUI_DIR" AND IS_ABSOLUTE "$ENV{PWD}")
  set(imgui_base "$ENV{PWD}")
endif()
cmake_path(ABSOLUTE_PATH imgui_dir BASE_DIRECTORY "${imgui_base}" NORMALIZE)
string(REGEX REPLACE "(.)/+$" "\\1" imgui_dir "${imgui_dir}")

if(NOT EXISTS "${imgui_dir}/imgui.h")
  message(FATAL_ERROR "No imgui.h in ${imgui_dir} (from ${imgui_origin}): run scripts/setup, "
                      "or point IMGUI_DIR at a Dear ImGui checkout")
endif()
if(NOT "${NETSANDBOX_IMGUI_DIR_BUILT}" STREQUAL "" AND NOT imgui_dir STREQUAL NETSANDBOX_IMGUI_DIR_BUILT)
  message(NOTICE "Dear ImGui: switching from ${NETSANDBOX_IMGUI_DIR_BUILT} to ${imgui_dir} "
                 "(${imgui_origin}); ImGui and everything that includes it is rebuilt")
endif()
# The docking branch has both docking and multi-viewports; the window tests check what it writes
# to imgui.ini, which differs from the ordinary ImGui's.
file(STRINGS "${imgui_dir}/imgui.h" imgui_has REGEX "^#define IMGUI_HAS_(DOCK|VIEWPORT)([ \t]|$)")
list(LENGTH imgui_has imgui_has_count)
if(imgui_has_count EQUAL 2)
  set(NETSANDBOX_IMGUI_DOCKING ON)
  message(STATUS "Dear ImGui: ${imgui_dir} (docking branch)")
else()
  set(NETSANDBOX_IMGUI_DOCKING OFF)
  message(STATUS "Dear ImGui: ${imgui_dir}")
endif()
set(IMGUI_DIR "${imgui_dir}" CACHE PATH "Dear ImGui checkout (the folder holding imgui.h)" FORCE)
set(NETSANDBOX_IMGUI_DIR_BUILT "${imgui_dir}" CACHE INTERNAL "The Dear ImGui folder of the last configure")
set(NETSANDBOX_IMGUI_ENV_SEEN "${imgui_env}" CACHE INTERNAL "The environment's IMGUI_DIR at the last configure")

#-----------------------------------------------------------------------------
# Targets
#-----------------------------------------------------------------------------
set(IMGUI_SOURCES
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp)

add_library(imgui_headers INTERFACE)
target_include_directories(imgui_headers SYSTEM INTERFACE ${IMGUI_DIR} ${IMGUI_DIR}/backends)

add_library(imgui STATIC ${IMGUI_SOURCES})
target_link_libraries(imgui PUBLIC imgui_headers)
target_compile_options(imgui PRIVATE -w)

add_library(imgui_hooked STATIC ${IMGUI_SOURCES})
target_link_libraries(imgui_hooked PUBLIC imgui_headers)
target_compile_definitions(imgui_hooked PRIVATE IMGUI_ENABLE_TEST_ENGINE)
target_compile_options(imgui_hooked PRIVATE -w)

add_library(imgui_backends STATIC
  ${IMGUI_DIR}/backends/imgui_impl_sdl2.cpp
  ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_link_libraries(imgui_backends PUBLIC imgui_headers PkgConfig::SDL2 OpenGL::GL ${CMAKE_DL_LIBS})
target_compile_options(imgui_backends PRIVATE -w)
