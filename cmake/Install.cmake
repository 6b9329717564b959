# `cmake --install` lays the prefix out as a host module, plus the tool and the core package:
#
#   vorlan.mod                  the module file: put the prefix on MAYA_MODULE_PATH
#   plug-ins/vorlan.so          the plug-in
#   scripts/                    Attribute Editor templates and the menu's procedures
#   bin/vorlan                  the command-line tool
#   include/vorlan/core/...     the core's headers
#   lib/libvorlan_core.a        the core
#   lib/cmake/vorlan/           find_package(vorlan) gives vorlan::core
include(CMakePackageConfigHelpers)

configure_file(${PROJECT_SOURCE_DIR}/packaging/module/vorlan.mod.in ${VORLAN_GENERATED_DIR}/vorlan.mod @ONLY)
install(FILES ${VORLAN_GENERATED_DIR}/vorlan.mod DESTINATION .)
install(TARGETS vorlan_plugin LIBRARY DESTINATION plug-ins)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/module/scripts/ DESTINATION scripts)

install(TARGETS vorlan_cli RUNTIME DESTINATION bin)

install(TARGETS vorlan_core EXPORT vorlanTargets ARCHIVE DESTINATION lib)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/core/ DESTINATION include/vorlan/core FILES_MATCHING PATTERN "*.h")
install(EXPORT vorlanTargets NAMESPACE vorlan:: DESTINATION lib/cmake/vorlan)
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/vorlanConfig.cmake.in
                              ${VORLAN_GENERATED_DIR}/vorlanConfig.cmake INSTALL_DESTINATION lib/cmake/vorlan)
write_basic_package_version_file(${VORLAN_GENERATED_DIR}/vorlanConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${VORLAN_GENERATED_DIR}/vorlanConfig.cmake ${VORLAN_GENERATED_DIR}/vorlanConfigVersion.cmake
        DESTINATION lib/cmake/vorlan)
