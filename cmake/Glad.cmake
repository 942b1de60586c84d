# Generates the OpenGL 3.3 core loader with Debian's glad at configure time, into the build tree.
find_program(GLAD_EXECUTABLE glad REQUIRED)
set(GLAD_DIR ${CMAKE_BINARY_DIR}/glad)
if(NOT EXISTS ${GLAD_DIR}/src/gl.c)
  execute_process(
    COMMAND ${GLAD_EXECUTABLE} --api gl:core=3.3 --reproducible --quiet --out-path ${GLAD_DIR} c
    RESULT_VARIABLE GLAD_RESULT)
  if(NOT GLAD_RESULT EQUAL 0 OR NOT EXISTS ${GLAD_DIR}/src/gl.c)
    file(REMOVE_RECURSE ${GLAD_DIR})
    message(FATAL_ERROR "glad failed to generate the OpenGL loader")
  endif()
endif()
add_library(glad STATIC ${GLAD_DIR}/src/gl.c)
target_include_directories(glad PUBLIC $<BUILD_INTERFACE:${GLAD_DIR}/include>)
set_target_properties(glad PROPERTIES POSITION_INDEPENDENT_CODE ON)
