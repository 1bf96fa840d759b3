# cmake -DSOURCE_DIR=<tree> -DOUTPUT=<file> [-DNUMBER=<n>] -P build_number.cmake
# Writes the build number into OUTPUT, and touches the file only when the
# number changed, so that a build without a new commit compiles nothing again.
# The number is NUMBER when given (a source package or a shallow clone passes
# it as -DVPR_BUILD_NUMBER=...); otherwise the count of commits up to HEAD,
# which grows with each commit of main; 0 when the tree has no whole history
# of its own (a tarball, a shallow clone, no git), which every numbered build
# counts as older.
cmake_minimum_required(VERSION 3.25)

function(count_commits result)
  set(${result} "" PARENT_SCOPE)
  find_program(GIT git)
  if(NOT GIT)
    return()
  endif()
  # The tree's own history only: a tarball unpacked inside another
  # repository must not take that one's count.
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel --is-shallow-repository
                  OUTPUT_VARIABLE answer RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    return()
  endif()
  string(REPLACE "\n" ";" answer "${answer}")
  list(GET answer 0 top)
  list(GET answer 1 shallow)
  file(REAL_PATH ${top} top)
  file(REAL_PATH ${SOURCE_DIR} source)
  if(NOT top STREQUAL source OR NOT shallow STREQUAL "false")
    return()
  endif()
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-list --count HEAD
                  OUTPUT_VARIABLE count RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed AND count MATCHES "^[0-9]+$")
    set(${result} ${count} PARENT_SCOPE)
  endif()
endfunction()

if(NOT "${NUMBER}" STREQUAL "")
  set(number ${NUMBER})
else()
  count_commits(number)
  if(number STREQUAL "")
    set(number 0)
    message(STATUS "No whole git history in ${SOURCE_DIR}: build number 0 (set VPR_BUILD_NUMBER to give one)")
  endif()
endif()
# The number is the last of a version's four 16-bit fields.
if(NOT number MATCHES "^[0-9]+$" OR number GREATER 65535)
  message(FATAL_ERROR "The build number must be a whole number from 0 to 65535, not \"${number}\"")
endif()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${number}\n")
