# Dear ImGui from IMGUI_DIR, built as static libraries with its warnings off.
#   imgui_headers   include paths only; our code compiles against these
#   imgui           the library as the program uses it
#   imgui_hooked    the same sources with the item hooks on, for the headless GUI tests
#   imgui_backends  the SDL2 platform and OpenGL 3 renderer backends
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
