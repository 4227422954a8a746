# Desktop integration: one running copy per user, the desktop icons, and what
# cmake --install and the Debian package put on the machine.

# scripts/setup with stand-ins for dpkg-query and apt-get: the packages it would install.
add_test(NAME setup_packages
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check-setup.sh ${CMAKE_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/setup-packages)

if(NOT TARGET pelko)
    return()
endif()

if(TARGET pelko_test_support)
    pelko_add_test(tst_singleinstance SOURCES tst_singleinstance.cpp LIBS pelko_test_support)
    # The runtime folder, and the real program in every start mode when there is none.
    pelko_add_test(tst_runtimefolder SOURCES tst_runtimefolder.cpp LIBS pelko_test_support)
    target_compile_definitions(tst_runtimefolder PRIVATE PELKO_PROGRAM="$<TARGET_FILE:pelko>")
    add_dependencies(tst_runtimefolder pelko)
endif()

# The committed hicolor icons and the SVG must be what the pixel-art drawing gives.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
    add_test(NAME desktop_icons_current
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/resources/desktop/make-desktop-icons.py --check)
endif()

# The scripts run the installed programs: they get a private home like the unit tests.
set(desktop_home ${CMAKE_CURRENT_BINARY_DIR}/home/desktop)
pelko_test_home(${desktop_home} desktop_xdg)
set(desktop_env
    "HOME=${desktop_home}"
    ${desktop_xdg}
    "LANG=C.UTF-8"
    "LC_ALL=C.UTF-8")

# cmake --install into a scratch prefix and into a DESTDIR: the file list, both validators,
# the icons and manual pages, and the installed programs.
add_test(NAME install_tree
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check-install.sh ${CMAKE_BINARY_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/install-tree ${PELKO_APP_ID} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR})

# The Debian packages, built twice by dpkg-buildpackage from copies of the source in two
# folders (a few minutes, alone, as it takes every core): control fields and relations,
# contents, the same checks on the files unpacked, the programs and their debug symbols,
# lintian, dpkg installing and purging the package in an empty root; and both builds must
# give the same bytes.
set(deb_work ${CMAKE_CURRENT_BINARY_DIR}/deb-build)
add_test(NAME install_deb_build
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/build-deb.sh ${CMAKE_SOURCE_DIR} ${deb_work}
                 ${CMAKE_BINARY_DIR})
add_test(NAME install_deb
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check-deb.sh ${deb_work}/one
                 ${CMAKE_CURRENT_BINARY_DIR}/install-deb ${PELKO_APP_ID} ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR})
add_test(NAME install_deb_reproducible
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/check-reproducible.sh ${deb_work}
                 ${CMAKE_CURRENT_BINARY_DIR}/install-deb-reproducible)
set_tests_properties(install_deb_build PROPERTIES FIXTURES_SETUP deb_packages RUN_SERIAL ON TIMEOUT 1200)
set_tests_properties(install_deb install_deb_reproducible PROPERTIES FIXTURES_REQUIRED deb_packages)

set_tests_properties(install_tree install_deb install_deb_build install_deb_reproducible PROPERTIES
    ENVIRONMENT "${desktop_env}"
    SKIP_RETURN_CODE 77)
set_tests_properties(install_tree install_deb install_deb_reproducible PROPERTIES TIMEOUT 300)

# The real program on its own X server with a tray host: a second start brings the first one
# out of the tray, also after the first one was killed with SIGKILL, and after a burst of
# clients past its open-file limit.
add_executable(pelko_socket_burst e2e/socketburst.cpp)
set_target_properties(pelko_socket_burst PROPERTIES OUTPUT_NAME pelko-socket-burst)
pelko_add_e2e_test(single_instance_e2e
    SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/install/single-instance-e2e.sh
    ARGS $<TARGET_FILE:pelko> ${CMAKE_CURRENT_BINARY_DIR}/single-instance-e2e ${PELKO_APP_ID}
         $<TARGET_FILE:pelko_socket_burst>
    HOME ${desktop_home} TIMEOUT 120)
