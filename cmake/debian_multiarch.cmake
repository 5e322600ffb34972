# Run by CPack after it built the packages: CPack writes no Multi-Arch field, so the packages
# named in CPACK_TAVREL_MULTIARCH_FOREIGN are unpacked, given `Multi-Arch: foreign`, and
# packed again with dpkg-deb (files, owners and modes unchanged).
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${deb}" NAME)
    string(REGEX REPLACE "_.*" "" package "${name}")
    if(NOT package IN_LIST CPACK_TAVREL_MULTIARCH_FOREIGN)
        continue()
    endif()
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/multiarch/${package}")
    file(REMOVE_RECURSE "${tree}")
    file(MAKE_DIRECTORY "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "debian_multiarch: dpkg-deb could not unpack ${deb}")
    endif()
    file(READ "${tree}/DEBIAN/control" control)
    # CPack writes the fields in the order of their names; Multi-Arch goes before Package.
    if(NOT "\n${control}" MATCHES "\nMulti-Arch: ")
        string(REGEX REPLACE "\nPackage: " "\nMulti-Arch: foreign\nPackage: " control
                             "\n${control}")
        string(SUBSTRING "${control}" 1 -1 control)
        if(NOT control MATCHES "\nMulti-Arch: foreign\n")
            message(FATAL_ERROR "debian_multiarch: no Package field in ${deb}")
        endif()
        file(WRITE "${tree}/DEBIAN/control" "${control}")
    endif()
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${deb}"
                    OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "debian_multiarch: dpkg-deb could not pack ${deb}")
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
