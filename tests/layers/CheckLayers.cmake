# Builds each layer probe (see CMakeLists.txt): the downward include must compile, every upward one
# must fail because the header it names is not there for that layer.
function(build_probe probe result output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target kzm-layer-probe-${probe}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${status} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

build_probe(ProcessingIncludesPlatform status out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "processing cannot include a platform header:\n${out}")
endif()
foreach(probe ProcessingIncludesWindow:window/MainForm.h ProcessingIncludesBatch:batch/ParallelBatch.h
              PlatformIncludesProcessing:processing/ResizeJob.h)
  string(REPLACE ":" ";" parts ${probe})
  list(GET parts 0 name)
  list(GET parts 1 header)
  build_probe(${name} status out)
  if(status EQUAL 0)
    message(FATAL_ERROR "${name}: the include of ${header} compiled; a layer sees a header above it")
  endif()
  string(FIND "${out}" "${header}: No such file or directory" missing)
  if(missing EQUAL -1)
    message(FATAL_ERROR "${name} failed, but not for want of ${header}:\n${out}")
  endif()
endforeach()
message(STATUS "every include runs downward")
