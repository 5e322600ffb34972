# Run by CTest before the tests (from each test program's include file, see tavrel_add_test):
# lists the suites of a test program and writes one test per suite to a file that CTest then
# reads. Each suite runs in one process, its cases one after the other, so that what a suite
# sets up once (peers it spawns, a server it starts) is done once and the many small cases do
# not each pay for starting a program.
#
#   tavrel_list_suites(PROGRAM OUTPUT_FILE WORKING_DIR PROPERTIES...)
function(tavrel_list_suites program output working_dir)
    execute_process(COMMAND "${program}" --gtest_list_tests
                    WORKING_DIRECTORY "${working_dir}"
                    TIMEOUT 60
                    OUTPUT_VARIABLE listing
                    ERROR_VARIABLE listing_errors
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${program} --gtest_list_tests failed (${failed}):\n"
                            "${listing}${listing_errors}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(properties "")
    foreach(item IN LISTS ARGN)
        string(APPEND properties " [==[${item}]==]")
    endforeach()
    set(script "")
    foreach(line IN LISTS lines)
        # A suite's line begins in the first column and ends with a period (and may carry a
        # comment on its type parameter); its cases are indented below it.
        if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
            set(suite "${CMAKE_MATCH_1}")
            string(APPEND script
                "add_test([==[${suite}]==] \"${program}\" [==[--gtest_filter=${suite}.*]==])\n"
                "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY "
                "\"${working_dir}\"${properties})\n")
        endif()
    endforeach()
    file(WRITE "${output}" "${script}")
endfunction()
