# Installs the build into a fresh prefix and plays the installed game: the
# installed kadrune must print byte for byte what the build's kadrune prints,
# and started with no game in its folder it names the installed games.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P install_test.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(publisher)
if(PUBLISH)
  set(publisher bin/kadrune-publish share/man/man1/kadrune-publish.1)
endif()
foreach(installed ${publisher}
    bin/kadrune bin/kadrune-pack bin/kadrune-check bin/kadrune-test bin/kadrune-solve
    bin/kadrune-index share/man/man1/kadrune-index.1
    share/kadrune/editors/vim/syntax/kadrune.vim share/kadrune/editors/vim/ftdetect/kadrune.vim
    share/kadrune/editors/vscode/package.json
    share/kadrune/editors/vscode/syntaxes/kadrune.tmLanguage.json
    share/kadrune/worlds/school/Total.DAT share/kadrune/worlds/school/world.txt
    share/man/man1/kadrune.1 share/man/man1/kadrune-pack.1
    share/man/man1/kadrune-check.1 share/man/man1/kadrune-test.1
    share/man/man1/kadrune-solve.1
    share/doc/kadrune/kadrune-test.md
    share/doc/kadrune/README.md share/doc/kadrune/LICENSE)
  if(NOT EXISTS ${PREFIX}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
if(EXISTS ${PREFIX}/share/kadrune/worlds/school/.packed)
  message(FATAL_ERROR "the build's stamp file was installed")
endif()

set(input ${PREFIX}/walk.in)
file(WRITE ${input} "look\n\nhelp\nsouth\nwait\ninventory\ninfo\nquit\ny\n")
execute_process(COMMAND ${BUILD_DIR}/kadrune --data ${BUILD_DIR}/worlds/school
  INPUT_FILE ${input} OUTPUT_VARIABLE built RESULT_VARIABLE built_result)
execute_process(COMMAND ${PREFIX}/bin/kadrune --data ${PREFIX}/share/kadrune/worlds/school
  INPUT_FILE ${input} OUTPUT_VARIABLE installed ERROR_VARIABLE installed_err
  RESULT_VARIABLE installed_result)
if(NOT installed_result EQUAL 0 OR NOT built_result EQUAL 0)
  message(FATAL_ERROR "the game did not end cleanly: ${installed_result} ${installed_err}")
endif()
if(NOT installed STREQUAL built OR built STREQUAL "")
  message(FATAL_ERROR "the installed game differs:\n${installed}\n--- the build's:\n${built}")
endif()

# The installed checker finds the installed sample game clean.
execute_process(COMMAND ${PREFIX}/bin/kadrune-check ${PREFIX}/share/kadrune/worlds/school
  OUTPUT_VARIABLE checked RESULT_VARIABLE check_result)
if(NOT check_result EQUAL 0 OR NOT checked MATCHES "^kadrune-check: [^\n]*: 0 errors, 0 warnings\n$")
  message(FATAL_ERROR "the installed sample game does not check clean:\n${checked}")
endif()

# The installed kadrune-index writes the installed sample game's page; the
# map.dot beside it is written even where Graphviz is not installed.
execute_process(COMMAND ${PREFIX}/bin/kadrune-index ${PREFIX}/share/kadrune/worlds/school
  ${PREFIX}/index RESULT_VARIABLE index_result ERROR_VARIABLE index_err)
if(NOT index_result EQUAL 0 OR NOT EXISTS ${PREFIX}/index/index.html
   OR NOT EXISTS ${PREFIX}/index/map.dot)
  message(FATAL_ERROR "the installed kadrune-index failed: ${index_result} ${index_err}")
endif()

# No game in the current folder: the installed games are named, each by the
# title in its world.txt, which is installed as the build copied it.
file(MAKE_DIRECTORY ${PREFIX}/empty)
execute_process(COMMAND ${PREFIX}/bin/kadrune WORKING_DIRECTORY ${PREFIX}/empty
  INPUT_FILE ${input} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
file(GLOB worlds LIST_DIRECTORIES true ${PREFIX}/share/kadrune/worlds/*)
list(SORT worlds)
set(expected "kadrune: there is no game in the current folder. Installed games:\n")
set(titles sample "Lantern Hill" school "The Last Bell")
foreach(world ${worlds})
  get_filename_component(name ${world} NAME)
  list(FIND titles ${name} at)
  math(EXPR at "${at} + 1")
  list(GET titles ${at} title)
  string(APPEND expected "  ${title} (${name}): kadrune --data ${world}\n")
endforeach()
string(APPEND expected "kadrune --help tells of the options, --data among them.\n")
if(NOT result EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL expected)
  message(FATAL_ERROR "with no game here: exit ${result}\n[${out}]\n[${err}]\nexpected [${expected}]")
endif()
file(REMOVE_RECURSE ${PREFIX})
