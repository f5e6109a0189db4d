# cmake --install: the gf1play program with its man page and bash completion, and for clients the library with its public headers and a
# CMake package (find_package(gf1play), target gf1play::gf1play).
#
# The library is what a client drives: the song model and loaders, the sequencer behind
# Song::play, the SoundDevice interface and the GF1 driver, the platform interfaces, and the
# software PC with its platform binding (a client without a card plays through it). The audio
# outputs and the command-line player stay inside the program, so their dependencies (sndfile,
# SDL2, soxr, CLI11) never reach a client: the package needs only Threads.
include(CMakePackageConfigHelpers)

set(gf1play_public_libraries gf1_song gf1_sequencer gf1_device gf1_platform gf1_emu gf1_hosted)

# One target for clients that want the whole library.
add_library(gf1play_all INTERFACE)
set_target_properties(gf1play_all PROPERTIES EXPORT_NAME gf1play)
target_link_libraries(gf1play_all INTERFACE ${gf1play_public_libraries})

install(TARGETS ${gf1play_public_libraries} gf1play_all EXPORT gf1playTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gf1play)
if(TARGET gf1play)
    install(TARGETS gf1play RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_BINARY_DIR}/player/gf1play.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_BINARY_DIR}/player/gf1play.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME gf1play)
endif()

# The public headers, each at its path in the tree.
# Machine.h shows the software card whole (tests and tools look into it), so emu/ goes as it is.
# The installed set must compile on its own; tests/install checks that it does.
# Every header of song/ but the loaders' own: the file reader, the MOD and DSM records, the period
# table and the IT sample decompressor stay inside.
file(GLOB gf1play_song_headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/song/*.h)
list(REMOVE_ITEM gf1play_song_headers song/FileReader.h song/PeriodTable.h
    song/ItSampleCompression.h)
list(FILTER gf1play_song_headers EXCLUDE REGEX "(Mod|Dsm)Records\\.h$")
file(GLOB_RECURSE gf1play_emu_headers RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/emu/*.h)
file(GLOB gf1play_hosted_headers RELATIVE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/platform/hosted/*.h)
set(gf1play_public_headers
    ${gf1play_song_headers}
    sequencer/TickTimer.h
    device/SoundDevice.h device/gus/GusDevice.h device/gus/CardHeap.h device/gus/CardPlan.h
    platform/Platform.h platform/PortIo.h platform/InterruptFlag.h platform/InterruptVectors.h
    platform/Environment.h platform/Console.h ${gf1play_hosted_headers}
    ${gf1play_emu_headers})
foreach(header ${gf1play_public_headers})
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gf1play/${folder})
endforeach()

set(gf1play_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/gf1play)
install(EXPORT gf1playTargets NAMESPACE gf1play:: DESTINATION ${gf1play_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/gf1playConfig.cmake.in
    ${PROJECT_BINARY_DIR}/gf1playConfig.cmake INSTALL_DESTINATION ${gf1play_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/gf1playConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/gf1playConfig.cmake ${PROJECT_BINARY_DIR}/gf1playConfigVersion.cmake
    DESTINATION ${gf1play_cmake_dir})
