# Install rules: the reusable library with its headers and a CMake package, so that another
# project can find_package(Cubesphere) and link the one target Cubesphere::core. The export
# tool is installed too.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CUBESPHERE_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/cubesphere)
set(CUBESPHERE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Cubesphere)

# Headers keep their flat names (#include "Cubesphere.h"), as inside this project, in a
# directory of their own so that Vectors.h or Timer.h clash with nothing else.
target_include_directories(cubesphere_core PUBLIC
  $<INSTALL_INTERFACE:${CUBESPHERE_INSTALL_INCLUDEDIR}>)
target_include_directories(glad PUBLIC $<INSTALL_INTERFACE:${CUBESPHERE_INSTALL_INCLUDEDIR}>)
# Position-independent, so that a consumer may link it into a shared library.
set_target_properties(cubesphere_core PROPERTIES EXPORT_NAME core POSITION_INDEPENDENT_CODE ON)
set_target_properties(glad PROPERTIES EXPORT_NAME glad)
if(CUBESPHERE_SANITIZE)
  # A sanitized library cannot be linked without the sanitizer runtimes.
  target_link_options(cubesphere_core INTERFACE
    $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
endif()

# glad is static and a public dependency of the library, so it is installed and exported too.
install(TARGETS cubesphere_core glad EXPORT CubesphereTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS cubesphere_export RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every header under src/, read when installing, so that headers added later come along.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/ DESTINATION ${CUBESPHERE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${GLAD_DIR}/include/ DESTINATION ${CUBESPHERE_INSTALL_INCLUDEDIR})

install(EXPORT CubesphereTargets NAMESPACE Cubesphere::
  DESTINATION ${CUBESPHERE_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/CubesphereConfig.cmake.in
  ${CMAKE_BINARY_DIR}/CubesphereConfig.cmake
  INSTALL_DESTINATION ${CUBESPHERE_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/CubesphereConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/CubesphereConfig.cmake
  ${CMAKE_BINARY_DIR}/CubesphereConfigVersion.cmake
  DESTINATION ${CUBESPHERE_INSTALL_CMAKEDIR})
