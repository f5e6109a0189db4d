# cmake --install: the gf1play program with its man page and bash completion, the libraries, their headers and a CMake package, so a
# client says find_package(gf1play) and links gf1play::gf1play.
include(CMakePackageConfigHelpers)

get_property(gf1play_libraries GLOBAL PROPERTY GF1PLAY_LIBRARIES)

# One target for clients that want the whole library.
add_library(gf1play_all INTERFACE)
set_target_properties(gf1play_all PROPERTIES EXPORT_NAME gf1play)
target_link_libraries(gf1play_all INTERFACE ${gf1play_libraries})

install(TARGETS ${gf1play_libraries} gf1play_all EXPORT gf1playTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gf1play)
if(TARGET gf1play)
    install(TARGETS gf1play RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/player/gf1play.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/player/gf1play.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME gf1play)
endif()
foreach(dir song sequencer device platform emu audio player)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gf1play/${dir}
        FILES_MATCHING PATTERN "*.h")
endforeach()

set(gf1play_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/gf1play)
install(EXPORT gf1playTargets NAMESPACE gf1play:: DESTINATION ${gf1play_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/gf1playConfig.cmake.in
    ${PROJECT_BINARY_DIR}/gf1playConfig.cmake INSTALL_DESTINATION ${gf1play_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/gf1playConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/gf1playConfig.cmake ${PROJECT_BINARY_DIR}/gf1playConfigVersion.cmake
    DESTINATION ${gf1play_cmake_dir})
