# Run by CPack after it installed the files into its staging folder and before it packs them:
# lays the documentation out as a Debian package wants it, in each package's own folder. A
# plain `cmake --install` keeps LICENSE, CHANGELOG.md and the man pages as they are.
#   bin/*                           -> without the .comment and .note sections that CPack's
#                                      strip leaves (what Debian's own packages drop)
#   share/man/man1/*.1              -> *.1.gz (gzip -9n: no name or time in the header)
#   share/doc/tavrel/               -> share/doc/PACKAGE/
#   share/doc/tavrel/CHANGELOG.md   -> changelog.gz, and changelog.Debian.gz: the package's
#                                      own history in Debian's format
#   share/doc/tavrel/LICENSE        -> copyright, in Debian's machine-readable format; that of
#                                      tavrel-cli names CLI11 as well, compiled into it

function(gzip_in_place file)
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "debian_layout: gzip ${file} failed")
    endif()
endfunction()

# The day of the release as Debian's changelog writes it.
execute_process(COMMAND date -u -R -d "${CPACK_TAVREL_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE released OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "debian_layout: no date from '${CPACK_TAVREL_RELEASE_DATE}'")
endif()
set(debian_version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

# copyright_file(DOC EXTRA): writes DOC/copyright from DOC/LICENSE, which it removes, with the
# paragraphs EXTRA after Tavrel's own. The licence's permission text is taken from LICENSE, so
# the two never differ: each line indented by a blank, an empty line written as " .".
function(copyright_file doc extra)
    file(STRINGS "${doc}/LICENSE" licence_lines)
    set(notice "")
    set(in_notice FALSE)
    foreach(line IN LISTS licence_lines)
        if(line MATCHES "^Permission is hereby granted")
            set(in_notice TRUE)
        endif()
        if(in_notice)
            if(line STREQUAL "")
                string(APPEND notice " .\n")
            else()
                string(APPEND notice " ${line}\n")
            endif()
        endif()
    endforeach()
    if(notice STREQUAL "")
        message(FATAL_ERROR "debian_layout: no permission text found in LICENSE")
    endif()
    file(STRINGS "${doc}/LICENSE" copyright_line REGEX "^Copyright ")
    string(REGEX REPLACE "^Copyright (\\([cC]\\) )?" "" holders "${copyright_line}")
    file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tavrel
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}
Source: ${CPACK_PACKAGE_HOMEPAGE_URL}

Files: *
Copyright: ${holders}
License: Expat
${extra}
License: Expat
${notice}")
    file(REMOVE "${doc}/LICENSE")
endfunction()

# lay_out(ROOT PACKAGE): the layout of the package PACKAGE staged under ROOT.
function(lay_out root package)
    set(usr "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
    file(GLOB programs "${usr}/bin/*")
    foreach(program IN LISTS programs)
        execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
                                "${program}" RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "debian_layout: strip ${program} failed")
        endif()
    endforeach()

    file(GLOB man_pages "${usr}/share/man/man*/*.[1-9]")
    foreach(page IN LISTS man_pages)
        gzip_in_place("${page}")
    endforeach()

    set(doc "${usr}/share/doc/${package}")
    if(NOT package STREQUAL "tavrel")
        file(RENAME "${usr}/share/doc/tavrel" "${doc}")
    endif()
    file(RENAME "${doc}/CHANGELOG.md" "${doc}/changelog")
    gzip_in_place("${doc}/changelog")

    # Both packages are built from one source, named tavrel, whose history this is.
    file(WRITE "${doc}/changelog.Debian"
"tavrel (${debian_version}) unstable; urgency=medium

  * Tavrel ${CPACK_PACKAGE_VERSION}, packaged from its own build with CPack.
    What the version brings is in changelog.gz.

 -- ${CPACK_PACKAGE_CONTACT}  ${released}
")
    gzip_in_place("${doc}/changelog.Debian")

    set(extra "")
    if(package STREQUAL "tavrel-cli")
        file(READ "${CPACK_TAVREL_CLI11_COPYRIGHT}" cli11)
        string(REPLACE "@CLI11_VERSION@" "${CPACK_TAVREL_CLI11_VERSION}" cli11 "${cli11}")
        # Tavrel's own licence paragraph follows the files' paragraphs, CLI11's comes last.
        string(REGEX MATCH "^(.*\n)\n(License: .*)$" parts "${cli11}")
        set(extra "\n${CMAKE_MATCH_1}")
        set(cli11_licence "\n${CMAKE_MATCH_2}")
    endif()
    copyright_file("${doc}" "${extra}")
    if(package STREQUAL "tavrel-cli")
        file(APPEND "${doc}/copyright" "${cli11_licence}")
    endif()
endfunction()

# Each component is staged in a folder of its own name.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER "${component}" upper)
    lay_out("${CPACK_TEMPORARY_DIRECTORY}/${component}" "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
endforeach()
