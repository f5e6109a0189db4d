# The browser build, under emcmake: the library folders, the player's sound-free part and web/,
# with no sound library and no threads (the page runs the card on one thread, as a render does).
# GF1PLAY_WEB_SIMD chooses the flavour of the tree: WebAssembly SIMD, which runs the card's SSE2
# kernels through the compiler's SSE2 headers, or plain loops for browsers without it. The page
# takes the SIMD build where the browser validates it and the plain one elsewhere, so a site
# holds both: two trees writing into one GF1PLAY_WEB_SITE.
option(GF1PLAY_WEB_SIMD "WebAssembly SIMD (the SSE2 kernels); OFF: the plain loops" ON)
set(GF1PLAY_WEB_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the page and its builds go")
if(GF1PLAY_WEB_SIMD)
    set(GF1PLAY_WEB_FLAVOUR simd)
    add_compile_options(-msimd128 -msse2)
else()
    set(GF1PLAY_WEB_FLAVOUR plain)
endif()
# A throw (a failed allocation) ends the instance and the page starts a new one; catching it in
# WebAssembly would cost every call that might throw.
add_compile_options(-fignore-exceptions)
# -Os renders three times slower for a fifth less code.
set(CMAKE_CXX_FLAGS_RELEASE "-O3 -DNDEBUG")
# Full LTO, as the native release build links: the driver's port calls, the machine and the card
# inline across the libraries (renders about a tenth faster). Not CMake's IPO, which asks for
# thin LTO, whose libraries Debian's emscripten does not carry.
add_compile_options(-flto)
add_link_options(-flto)

# Debian's emscripten runs its JavaScript optimiser with a node that does not look where Debian
# keeps acorn.
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs/acorn)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

add_library(gf1play_warnings INTERFACE)
target_compile_options(gf1play_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion
    $<$<BOOL:${GF1PLAY_WERROR}>:-Werror>)

function(gf1_add_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_UNPARSED_ARGUMENTS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE gf1play_warnings)
endfunction()

foreach(dir song sequencer platform emu device player web)
    add_subdirectory(${dir})
endforeach()

if(GF1PLAY_TESTS)
    enable_testing()
    add_subdirectory(tests)
endif()
