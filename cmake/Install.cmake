# What `cmake --install` lays out. Nothing in it names the prefix, so the tree can be moved.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Quorrin)
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS ${QUORRIN_MODULES} EXPORT Quorrin INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${QUORRIN_WEB_MODULES} ${QUORRIN_HTTPS_MODULES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorrin)
install(DIRECTORY include/quorrin native/include/quorrin TYPE INCLUDE)
# The resource bundles; the web and HTTPS modules lie there too, and were installed as the libraries they are.
install(DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/quorrin TYPE LIB PATTERN "*.so" EXCLUDE)

install(EXPORT Quorrin NAMESPACE Quorrin:: FILE QuorrinConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(package/QuorrinConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/QuorrinConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH headers_from_pkgconfig ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
foreach(module IN LISTS QUORRIN_MODULES)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/module.pc.in package/${module}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${module}.pc DESTINATION ${pkgconfig_dir})
endforeach()
