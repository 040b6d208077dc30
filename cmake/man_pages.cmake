# The programs' manual pages (docs/man/NAME.1), compressed as Debian keeps them (gzip -9n:
# no name or time stamp inside, so the same page gives the same file) and installed into
# share/man/man1. A page is installed only with its program's target, so mcts-analysis's
# page goes with the program and not without it.
set(MCTS_AI_MAN_PAGES "")
foreach(page mcts-gtp mcts-play mcts-move mcts-analysis)
  if(TARGET ${page})
    list(APPEND MCTS_AI_MAN_PAGES ${page})
  endif()
endforeach()
if(TARGET mcts_match)
  list(APPEND MCTS_AI_MAN_PAGES mcts-match)
endif()
if(TARGET mcts_ai_python)
  list(APPEND MCTS_AI_MAN_PAGES mcts-batch)
endif()

set(MCTS_AI_MAN_FILES "")
foreach(page IN LISTS MCTS_AI_MAN_PAGES)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}(1)")
  list(APPEND MCTS_AI_MAN_FILES ${compressed})
endforeach()
if(MCTS_AI_MAN_FILES)
  add_custom_target(mcts_ai_man_pages ALL DEPENDS ${MCTS_AI_MAN_FILES})
  install(FILES ${MCTS_AI_MAN_FILES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
