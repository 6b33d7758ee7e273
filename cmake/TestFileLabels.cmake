# Labels for every test of chosen source files of a GoogleTest program, whatever its suites
# and tests are called, so that renaming a suite or a test keeps its labels:
#
#   gtest_discover_tests(TARGET ... PROPERTIES LABELS <labels of all its tests>)
#   horizel_label_test_files(TARGET LABELS <all labels of the files' tests> FILES <sources>)
#
# After each build, once gtest_discover_tests has written the program's tests, the program
# lists its tests with the file each is defined in (--gtest_list_tests --gtest_output=json),
# and write_test_labels.cmake writes the LABELS of those from FILES into a file that ctest
# reads after the tests themselves. A file that is not a source of the program, or that
# defines no test, is an error: a file moved or emptied without its entry here shows at once.
set(HORIZEL_WRITE_TEST_LABELS ${CMAKE_CURRENT_LIST_DIR}/write_test_labels.cmake)

function(horizel_label_test_files target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LABELS;FILES")
  if(NOT arg_LABELS OR NOT arg_FILES OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "horizel_label_test_files(${target} LABELS ... FILES ...)")
  endif()
  # The file gtest_discover_tests writes the program's tests into (its last call's).
  get_property(discovered TARGET ${target} PROPERTY CTEST_DISCOVERED_TEST_COUNTER)
  if(NOT discovered)
    message(FATAL_ERROR "horizel_label_test_files(${target}) comes after gtest_discover_tests")
  endif()
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}[${discovered}]_tests.cmake")
  get_target_property(sources ${target} SOURCES)
  set(paths "")
  foreach(file IN LISTS arg_FILES)
    if(NOT file IN_LIST sources)
      message(FATAL_ERROR "${file} is labelled ${arg_LABELS} but is not a source of ${target}")
    endif()
    list(APPEND paths ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  # Lists travel through the command line joined with '|'.
  string(JOIN "|" paths ${paths})
  string(JOIN "|" labels ${arg_LABELS})
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_file_labels.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}>
            -D TESTS_FILE=${tests_file}
            -D FILES=${paths} -D LABELS=${labels} -D OUTPUT=${labels_file}
            -P ${HORIZEL_WRITE_TEST_LABELS}
    BYPRODUCTS ${labels_file}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_file_labels_include.cmake)
  file(WRITE ${include_file} "if(EXISTS \"${labels_file}\")\n  include(\"${labels_file}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
