# Third-party dependencies: Debian's packages through find_package/pkg-config, and the pinned
# downloads that scripts/bootstrap unpacks into TARVELO_DEPS_DIR.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
add_library(zstd::zstd ALIAS PkgConfig::ZSTD)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
add_library(libdeflate::libdeflate ALIAS PkgConfig::LIBDEFLATE)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(glfw3 3.3 REQUIRED)
find_package(glm REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)

# Pins shared with scripts/bootstrap.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/deps.env _pins REGEX "^[A-Z_]+=")
foreach(_pin IN LISTS _pins)
  string(REGEX MATCH "^([A-Z_]+)=(.*)$" _ ${_pin})
  set(TARVELO_PIN_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

function(_tarvelo_require_dep var path what)
  if(NOT EXISTS "${path}/.done")
    message(FATAL_ERROR "${what} is missing from ${path}: run scripts/bootstrap")
  endif()
  set(${var} "${path}" PARENT_SCOPE)
endfunction()

# stb_vorbis: Debian ships the single-file decoder inside libstb.
add_library(stb::stb INTERFACE IMPORTED)
target_include_directories(stb::stb INTERFACE /usr/include/stb)
target_link_libraries(stb::stb INTERFACE stb)

# wgpu-native with its matching webgpu.h and wgpu.h.
_tarvelo_require_dep(WGPU_DIR "${TARVELO_DEPS_DIR}/wgpu-${TARVELO_PIN_WGPU_WHEEL_VERSION}" "wgpu-native")
add_library(wgpu::native SHARED IMPORTED GLOBAL)
set_target_properties(wgpu::native PROPERTIES
  IMPORTED_LOCATION ${WGPU_DIR}/lib/libwgpu_native.so
  IMPORTED_NO_SONAME TRUE
  INTERFACE_INCLUDE_DIRECTORIES ${WGPU_DIR}/include)
set(TARVELO_WGPU_VERSION "${TARVELO_PIN_WGPU_WHEEL_VERSION}")

# Luau: Ast, Compiler and VM built from the crate's sources.
_tarvelo_require_dep(LUAU_DIR "${TARVELO_DEPS_DIR}/luau-${TARVELO_PIN_LUAU_CRATE_VERSION}" "Luau")
file(GLOB _luau_ast_src ${LUAU_DIR}/Ast/src/*.cpp ${LUAU_DIR}/Common/src/*.cpp)
file(GLOB _luau_compiler_src ${LUAU_DIR}/Compiler/src/*.cpp ${LUAU_DIR}/Bytecode/src/*.cpp)
file(GLOB _luau_vm_src ${LUAU_DIR}/VM/src/*.cpp)
add_library(luau_ast STATIC ${_luau_ast_src})
target_include_directories(luau_ast SYSTEM PUBLIC ${LUAU_DIR}/Ast/include ${LUAU_DIR}/Common/include)
add_library(luau_compiler STATIC ${_luau_compiler_src})
target_include_directories(luau_compiler SYSTEM PUBLIC ${LUAU_DIR}/Compiler/include ${LUAU_DIR}/Bytecode/include)
target_link_libraries(luau_compiler PUBLIC luau_ast)
add_library(luau_vm STATIC ${_luau_vm_src})
target_include_directories(luau_vm SYSTEM PUBLIC ${LUAU_DIR}/VM/include ${LUAU_DIR}/Common/include)
tarvelo_third_party(luau_ast luau_compiler luau_vm)
foreach(_t luau_ast luau_compiler luau_vm)
  set_target_properties(${_t} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()
add_library(Luau::Ast ALIAS luau_ast)
add_library(Luau::Compiler ALIAS luau_compiler)
add_library(Luau::VM ALIAS luau_vm)

# miniaudio: header only; one translation unit of ours compiles the implementation.
_tarvelo_require_dep(MINIAUDIO_DIR "${TARVELO_DEPS_DIR}/miniaudio-${TARVELO_PIN_MINIAUDIO_DEB_VERSION}" "miniaudio")
add_library(miniaudio::headers INTERFACE IMPORTED)
target_include_directories(miniaudio::headers SYSTEM INTERFACE ${MINIAUDIO_DIR}/usr/include)

# Dear ImGui with its GLFW backend; the WebGPU backend is built by the renderer against our webgpu.h.
_tarvelo_require_dep(IMGUI_DIR "${TARVELO_DEPS_DIR}/imgui-${TARVELO_PIN_IMGUI_VERSION}" "Dear ImGui")
add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp ${IMGUI_DIR}/imgui_draw.cpp ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp ${IMGUI_DIR}/imgui_demo.cpp
  ${IMGUI_DIR}/backends/imgui_impl_glfw.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/backends)
target_link_libraries(imgui PUBLIC glfw)
tarvelo_third_party(imgui)
add_library(imgui::imgui ALIAS imgui)
set(TARVELO_IMGUI_DIR ${IMGUI_DIR})
