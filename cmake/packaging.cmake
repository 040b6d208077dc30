# The Debian package (cpack -G DEB in the build directory): mcts-ai_VERSION-1_ARCH.deb, with the
# libraries, headers, pkg-config and CMake files, programs and manual pages of the install
# (CMake's default component), and, in the component "debian" that only the package takes,
# the Python package where Debian's interpreter looks (lib/python3/dist-packages, instead of
# the python component's site-packages of the build's interpreter), the copyright file
# made from LICENSE, the Debian changelog and lintian's overrides.
set(CPACK_PACKAGE_NAME mcts-ai)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the mcts_ai developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Monte-Carlo tree search Go engine")
set(MCTS_AI_PACKAGE_MAINTAINER "the mcts_ai developers <mcts-ai@example.org>" CACHE STRING
    "The Debian package's maintainer, a name and an e-mail address")
set(CPACK_PACKAGE_CONTACT ${MCTS_AI_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack writes CPACK_PACKAGE_DESCRIPTION_SUMMARY as the synopsis, then these lines, each
# indented by one space, an empty line as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "mcts_ai is a Go engine to play against or to build on. It plays at eleven
levels: level 0 is a small exact search, levels 1 to 10 a tree search with
playouts to the end of the game, whose top levels beat GNU Go on 9x9.

The package holds the programs mcts-gtp (the engine over the Go Text
Protocol, for graphical front ends), mcts-play (a game in the terminal),
mcts-move, mcts-match (matches between GTP engines) and mcts-batch (game
records analysed or matches played on a Dask cluster), the C libraries
libmcts_ai and libmcts_ai_game with their headers, pkg-config and CMake
files, and the Python package mcts_ai.")
# The programs and libraries stripped, as Debian ships them.
set(CPACK_STRIP_FILES ON)
# libc's ldconfig trigger, for the libraries in /usr/lib.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
# The libraries' dependencies found by dpkg-shlibdeps; the package's own libraries get a
# shlibs file, so that the programs' dependency on them is the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified)

if(TARGET mcts_ai_python)
  # The extension is built for one version of the interpreter (its file name says which).
  set(MCTS_AI_PYTHON_NEXT "${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}")
  math(EXPR MCTS_AI_PYTHON_NEXT_MINOR "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${MCTS_AI_PYTHON_NEXT}~), python3 (<< ${Python3_VERSION_MAJOR}.${MCTS_AI_PYTHON_NEXT_MINOR}), python3-numpy")
  # mcts-batch runs on Dask's distributed.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS python3-distributed)
  set(debian_site lib/python3/dist-packages/mcts_ai)
  install(TARGETS mcts_ai_python LIBRARY DESTINATION ${debian_site} COMPONENT debian
          EXCLUDE_FROM_ALL)
  foreach(file IN LISTS MCTS_AI_PYTHON_FILES)
    install(FILES ${PROJECT_SOURCE_DIR}/python/${file} DESTINATION ${debian_site}
            COMPONENT debian EXCLUDE_FROM_ALL)
  endforeach()
  install(PROGRAMS ${PROJECT_BINARY_DIR}/python/installed/mcts-batch
          DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debian EXCLUDE_FROM_ALL)
elseif(TARGET mcts_match)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS gnugo)
list(APPEND CPACK_COMPONENTS_ALL debian)

# Debian's copyright file: the licence of LICENSE in the machine-readable format, each line of
# its text indented by one space and an empty line written as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE mcts_ai_licence_lines)
list(GET mcts_ai_licence_lines 0 mcts_ai_licence_name)
string(REGEX REPLACE " License$" "" mcts_ai_licence_name "${mcts_ai_licence_name}")
set(mcts_ai_copyright "")
set(mcts_ai_licence_text "")
foreach(line IN LISTS mcts_ai_licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(mcts_ai_copyright "${CMAKE_MATCH_1}")
  elseif(NOT mcts_ai_copyright STREQUAL "")
    if(line STREQUAL "")
      string(APPEND mcts_ai_licence_text " .\n")
    else()
      string(APPEND mcts_ai_licence_text " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" mcts_ai_licence_text "${mcts_ai_licence_text}")
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
file(CONFIGURE OUTPUT ${debian_dir}/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: mcts_ai

Files: *
Copyright: ${mcts_ai_copyright}
License: ${mcts_ai_licence_name}
${mcts_ai_licence_text}")

# The Debian changelog of the package's one release, dated the day of the configuration (or
# of SOURCE_DATE_EPOCH when set), so that configuring again the same day leaves it as it is.
string(TIMESTAMP mcts_ai_package_date "%a, %d %b %Y 00:00:00 +0000" UTC)
file(CONFIGURE OUTPUT ${debian_dir}/changelog.Debian CONTENT
"mcts-ai (${PROJECT_VERSION}-1) unstable; urgency=medium

  * Package built by CPack from the project's CMake install.

 -- ${MCTS_AI_PACKAGE_MAINTAINER}  ${mcts_ai_package_date}
")
add_custom_command(OUTPUT ${debian_dir}/changelog.Debian.gz
  COMMAND gzip -9n -c ${debian_dir}/changelog.Debian > ${debian_dir}/changelog.Debian.gz
  DEPENDS ${debian_dir}/changelog.Debian)
add_custom_target(mcts_ai_debian_changelog ALL DEPENDS ${debian_dir}/changelog.Debian.gz)
set(debian_doc share/doc/${CPACK_PACKAGE_NAME})
install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.Debian.gz
        DESTINATION ${debian_doc} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides RENAME ${CPACK_PACKAGE_NAME}
        DESTINATION share/lintian/overrides COMPONENT debian EXCLUDE_FROM_ALL)

include(CPack)
