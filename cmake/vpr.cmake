# vpr_test(NAME <name> SOURCES <files...> [LIBS <targets...>])
# A GoogleTest program whose cases ctest runs one by one.
function(vpr_test)
  if(NOT VPR_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST)
endfunction()

# vpr_machine_program(<target>)
# A program that is copied onto a machine (the shell into its Windows folder,
# a test's copy of kmadmin or of the loader) still starts with the platform
# libraries of the tree it was built in. Modules need no such path:
# LoadLibraryA loads the platform libraries they need from the platform's
# own folder (docs/architecture.md, "Modules and resources").
function(vpr_machine_program target)
  set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN;${CMAKE_BINARY_DIR}/bin")
endfunction()

# vpr_benchmark(NAME <name> SOURCES <files...> [LIBS <targets...>])
# A benchmark program on the kit of vpr/testing/bench.h: it prints its
# workloads against their baselines; built, never registered with ctest.
function(vpr_benchmark)
  if(NOT VPR_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
endfunction()

# The build number: the count of commits up to HEAD, taken again by every
# build (cmake/build_number.cmake), or this value when set. The modules that
# an installed machine takes over an older build (vpr_resources BUILD_NUMBER)
# carry it as the last field of their version.
set(VPR_BUILD_NUMBER "" CACHE STRING "Build number of the installed modules (empty: the git commit count)")
set(VPR_BUILD_NUMBER_FILE ${CMAKE_BINARY_DIR}/build_number.txt)
add_custom_target(vpr_build_number
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${VPR_BUILD_NUMBER_FILE}
          -DNUMBER=${VPR_BUILD_NUMBER} -P ${CMAKE_CURRENT_LIST_DIR}/build_number.cmake
  BYPRODUCTS ${VPR_BUILD_NUMBER_FILE}
  COMMENT "Taking the build number"
  VERBATIM)

# vpr_resources(TARGET <target> SOURCE <file.vrc> [VERSION a.b.c.d] [BUILD_NUMBER]
#               [WINDOWS_NAME <NAME.EXT>])
# Compiles the module's resource source with vprrc at build time and carries
# the container in the target's file (appended after every link). VERSION
# sets the file and product version; with BUILD_NUMBER its last field is the
# build number, so that a newer build is a newer version (only these
# containers are compiled again when the number changes); WINDOWS_NAME gives
# a shared library its Windows file name in bin/ (an ELF object named, say,
# VPRADM32.DLL).
function(vpr_resources)
  cmake_parse_arguments(R "BUILD_NUMBER" "TARGET;SOURCE;VERSION;WINDOWS_NAME" "" ${ARGN})
  get_filename_component(source ${R_SOURCE} ABSOLUTE)
  set(container ${CMAKE_CURRENT_BINARY_DIR}/${R_TARGET}.vres)
  get_target_property(type ${R_TARGET} TYPE)
  set(kind dll)
  if(type STREQUAL "EXECUTABLE")
    set(kind app)
  endif()
  set(version_args)
  if(R_VERSION)
    set(version_args --version ${R_VERSION})
  endif()
  set(number_file)
  if(R_BUILD_NUMBER)
    set(number_file ${VPR_BUILD_NUMBER_FILE})
    list(APPEND version_args --build-number-file ${number_file})
    add_dependencies(${R_TARGET} vpr_build_number)
  endif()
  add_custom_command(OUTPUT ${container}
    COMMAND vprrc compile ${source} -o ${container} --type ${kind} ${version_args}
            --depfile ${container}.d
    DEPENDS vprrc ${source} ${number_file}
    DEPFILE ${container}.d
    COMMENT "Compiling resources ${R_SOURCE}")
  target_sources(${R_TARGET} PRIVATE ${container})
  set_property(TARGET ${R_TARGET} APPEND PROPERTY LINK_DEPENDS ${container})
  add_custom_command(TARGET ${R_TARGET} POST_BUILD
    COMMAND vprrc attach $<TARGET_FILE:${R_TARGET}> ${container})
  if(R_WINDOWS_NAME)
    string(FIND ${R_WINDOWS_NAME} "." dot REVERSE)
    string(SUBSTRING ${R_WINDOWS_NAME} 0 ${dot} stem)
    string(SUBSTRING ${R_WINDOWS_NAME} ${dot} -1 extension)
    set_target_properties(${R_TARGET} PROPERTIES OUTPUT_NAME ${stem} PREFIX "" SUFFIX ${extension})
  endif()
endfunction()

# vpr_resource_library(NAME <NAME.DLL> SOURCE <file.vrc> [VERSION a.b.c.d] [DESTINATION <dir>])
# A resource-only library: the bare container compiled from the source, in
# bin/ or in bin/<dir> (e.g. NLS/ENGLISH).
function(vpr_resource_library)
  cmake_parse_arguments(R "" "NAME;SOURCE;VERSION;DESTINATION" "" ${ARGN})
  get_filename_component(source ${R_SOURCE} ABSOLUTE)
  set(dir ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  if(R_DESTINATION)
    set(dir ${dir}/${R_DESTINATION})
  endif()
  string(MAKE_C_IDENTIFIER "res_${R_NAME}" target)
  if(R_DESTINATION)
    string(MAKE_C_IDENTIFIER "res_${R_DESTINATION}_${R_NAME}" target)
  endif()
  set(version_args)
  if(R_VERSION)
    set(version_args --version ${R_VERSION})
  endif()
  add_custom_command(OUTPUT ${dir}/${R_NAME}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND vprrc compile ${source} -o ${dir}/${R_NAME} --type dll ${version_args}
            --depfile ${CMAKE_CURRENT_BINARY_DIR}/${target}.d
    DEPENDS vprrc ${source}
    DEPFILE ${CMAKE_CURRENT_BINARY_DIR}/${target}.d
    COMMENT "Compiling resource library ${R_NAME}")
  add_custom_target(${target} ALL DEPENDS ${dir}/${R_NAME})
endfunction()

# vpr_fuzz_target(NAME <name> SOURCES <files...> CORPUS <folder> [LIBS <targets...>]
#                 [INCLUDES <folders...>])
# A reader of outside bytes under a fuzzer: the sources define
# LLVMFuzzerTestOneInput. In a test build the target is linked with the
# replay driver (testing/fuzz) as <name>_replay and ctest feeds it every file
# of the corpus folder; with VPR_FUZZ it is also a libFuzzer program
# <name>_fuzz that a person runs by hand (README "Fuzzing a reader").
function(vpr_fuzz_target)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS;INCLUDES" ${ARGN})
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)
  if(VPR_FUZZ)
    add_executable(${F_NAME}_fuzz ${F_SOURCES})
    target_link_libraries(${F_NAME}_fuzz PRIVATE ${F_LIBS} vprfuzzkit)
    target_include_directories(${F_NAME}_fuzz PRIVATE ${F_INCLUDES})
    target_link_options(${F_NAME}_fuzz PRIVATE -fsanitize=fuzzer)
  endif()
  if(VPR_TESTS)
    add_executable(${F_NAME}_replay ${F_SOURCES})
    target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS} vprfuzzkit vprfuzzreplay)
    target_include_directories(${F_NAME}_replay PRIVATE ${F_INCLUDES})
    add_test(NAME ${F_NAME}_corpus COMMAND ${F_NAME}_replay ${corpus})
  endif()
endfunction()
