# Tests of the installed package and of the mesh export tool, included from tests/CMakeLists.txt.

add_library(process_runner STATIC support/RunProcess.cpp)
target_include_directories(process_runner PUBLIC support)
target_compile_options(process_runner PRIVATE ${CUBESPHERE_WARNINGS})

# The writers on the CPU, and the tool binary with its arguments and failures.
cubesphere_test(test_mesh_export test_mesh_export.cpp)
target_link_libraries(test_mesh_export PRIVATE cubesphere_export_lib process_runner
                      viewer_harness PNG::PNG)
target_compile_definitions(test_mesh_export PRIVATE
  EXPORT_TOOL_PATH="$<TARGET_FILE:cubesphere_export>")
add_dependencies(test_mesh_export cubesphere_export)

# The textured writers on the CPU: coordinates against GL's cube-map lookup, embedded images.
cubesphere_test(test_textured_export test_textured_export.cpp)
target_link_libraries(test_textured_export PRIVATE cubesphere_export_lib PNG::PNG)

# Independent readers of the exported files: the glTF validator (installed by
# scripts/install-deps.sh into tools/gltf-validator) and the asset importer's command line.
# A missing reader makes these tests fail with a hint rather than skip.
find_program(NODE_EXECUTABLE node)
find_program(ASSIMP_EXECUTABLE assimp)
cubesphere_test(test_export_readers test_export_readers.cpp)
target_link_libraries(test_export_readers PRIVATE cubesphere_export_lib process_runner
                      viewer_harness)
target_compile_definitions(test_export_readers PRIVATE
  EXPORT_TOOL_PATH="$<TARGET_FILE:cubesphere_export>"
  NODE_PATH="${NODE_EXECUTABLE}"
  ASSIMP_PATH="${ASSIMP_EXECUTABLE}"
  GLTF_VALIDATE_SCRIPT="${CMAKE_SOURCE_DIR}/tools/gltf-validator/validate.js"
  OBJ_READ_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/export_render/read_obj.mjs")
add_dependencies(test_export_readers cubesphere_export)

# The textured GLB drawn by three.js (installed by scripts/install-deps.sh into
# tests/export_render) in headless Chromium, against the real viewer's picture of the same faces.
cubesphere_e2e_test(test_export_render test_export_render.cpp)
target_link_libraries(test_export_render PRIVATE process_runner PNG::PNG)
target_compile_definitions(test_export_render PRIVATE
  EXPORT_TOOL_PATH="$<TARGET_FILE:cubesphere_export>"
  NODE_PATH="${NODE_EXECUTABLE}"
  RENDER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/export_render/render_glb.js")
add_dependencies(test_export_render cubesphere_export)

# Installs into a staging prefix in the build tree and builds a small outside project against
# it. Runs in the sanitizer build too: the installed package then asks for the sanitizer
# runtimes at link time.
add_test(NAME install_and_consume
  COMMAND ${CMAKE_COMMAND}
    -D BUILD_DIR=${CMAKE_BINARY_DIR}
    -D SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/consumer
    -D WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/consumer
    -D CXX_COMPILER=${CMAKE_CXX_COMPILER}
    -D GENERATOR=${CMAKE_GENERATOR}
    -D BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/consumer/run_consumer.cmake)
set_tests_properties(install_and_consume PROPERTIES TIMEOUT 300)

# A longitude-latitude picture as --faces, against the faces make_cubemap makes of it.
cubesphere_test(test_export_picture test_export_picture.cpp)
target_link_libraries(test_export_picture PRIVATE cubesphere_export_lib process_runner
                      viewer_harness)
target_compile_definitions(test_export_picture PRIVATE
  EXPORT_TOOL_PATH="$<TARGET_FILE:cubesphere_export>"
  MAKE_CUBEMAP_PATH="$<TARGET_FILE:make_cubemap>")
add_dependencies(test_export_picture cubesphere_export make_cubemap)
