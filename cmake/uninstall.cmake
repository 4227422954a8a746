# Removes what the last cmake --install from a build folder installed, as its
# install_manifest.txt lists it (the build folder's uninstall target runs this):
#     cmake -D MANIFEST=build/install_manifest.txt -P cmake/uninstall.cmake
# A file that belongs to an installed Debian package is kept: a build folder installed to /usr
# lists the very paths of the package's files.

if(NOT DEFINED MANIFEST)
    message(FATAL_ERROR "usage: cmake -D MANIFEST=BUILD_DIR/install_manifest.txt -P uninstall.cmake")
endif()
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: there is no ${MANIFEST}, so nothing was "
                        "installed from this build folder with cmake --install.")
endif()

file(STRINGS "${MANIFEST}" files)
find_program(DPKG_QUERY dpkg-query)
set(removed 0)
set(kept 0)
set(failed "")
foreach(file IN LISTS files)
    if(NOT EXISTS "${file}" AND NOT IS_SYMLINK "${file}")
        message(STATUS "Already gone: ${file}")
        continue()
    endif()
    if(DPKG_QUERY)
        execute_process(COMMAND "${DPKG_QUERY}" --search "${file}"
                        RESULT_VARIABLE unowned OUTPUT_VARIABLE owners ERROR_QUIET
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(unowned EQUAL 0)
            string(REGEX REPLACE ":[^\n]*" "" owners "${owners}")
            string(REPLACE "\n" ", " owners "${owners}")
            message(STATUS "Kept: ${file} (it belongs to the Debian package ${owners})")
            math(EXPR kept "${kept} + 1")
            continue()
        endif()
    endif()
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        list(APPEND failed "${file}")
        continue()
    endif()
    math(EXPR removed "${removed} + 1")
    # Pelko's own folder (share/doc/pelko) goes with its last file; the shared folders stay.
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(folder_name "${folder}" NAME)
    if(folder_name STREQUAL "pelko")
        file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
        if(NOT left)
            file(REMOVE_RECURSE "${folder}")
        endif()
    endif()
endforeach()

message(STATUS "Removed ${removed} files; kept ${kept} that belong to a Debian package")
if(failed)
    list(LENGTH failed count)
    list(JOIN failed "\n    " failed)
    message(FATAL_ERROR "Could not remove ${count} files (no permission?):\n    ${failed}")
endif()
