# Installs the built project into a fresh staging prefix, then configures, builds and runs the
# consumer project against it. Run with cmake -P and -D BUILD_DIR, SOURCE_DIR, WORK_DIR,
# CXX_COMPILER, GENERATOR and BUILD_TYPE.
set(prefix ${WORK_DIR}/stage)
set(consumer_build ${WORK_DIR}/build)
# A stale prefix could hide a file that the install rules no longer install.
file(REMOVE_RECURSE ${WORK_DIR})

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "consumer test: ${step} failed (${result})")
  endif()
endfunction()

run(install ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(configure ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${consumer_build} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
run(build ${CMAKE_COMMAND} --build ${consumer_build})
run(run ${consumer_build}/consumer)
