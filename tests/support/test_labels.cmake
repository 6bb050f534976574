# Runs a test program with --qv_list_labels after it is linked and writes the
# ctest script that adds each labelled test's labels to the program's own:
#   cmake -DPROGRAM=<file> -DLABEL=<program label> -DOUTPUT=<file> -P test_labels.cmake
execute_process(
  COMMAND "${PROGRAM}" --qv_list_labels
  OUTPUT_VARIABLE listed
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --qv_list_labels failed (${result}):\n${errors}")
endif()
string(REPLACE ";" "\\;" listed "${listed}")
string(REPLACE "\n" ";" lines "${listed}")
set(script "")
set(labelled "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^\t]+)\t(.+)$")
    set(test "${CMAKE_MATCH_1}")
    set(label "${CMAKE_MATCH_2}")
    if(DEFINED labels_of_${test})
      list(APPEND labels_of_${test} "${label}")
    else()
      set(labels_of_${test} "${LABEL}" "${label}")
      list(APPEND labelled "${test}")
    endif()
  endif()
endforeach()
foreach(test IN LISTS labelled)
  string(APPEND script "set_tests_properties([==[${test}]==] PROPERTIES LABELS \"${labels_of_${test}}\")\n")
endforeach()
file(WRITE "${OUTPUT}" "${script}")
