# `cmake --install build --prefix P` lays out an installed tree that runs
# from anywhere: the executables in P/bin find their data in
# P/share/tambrell (the path from bin to it is built into them), and the
# desktop finds the entry, the icons, the metainfo and the manual pages in
# their usual places under P/share.
set(TAMBRELL_APP_ID "com.tambrell.game")
set(TAMBRELL_PROGRAMS tambrell tambrell-save tambrell-sim tambrell-devserver)

foreach(program ${TAMBRELL_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${TAMBRELL_INSTALL_DATA_DIR}/assets)
install(FILES ${CMAKE_SOURCE_DIR}/config/tambrell.json ${CMAKE_SOURCE_DIR}/config/devserver.json
  ${CMAKE_SOURCE_DIR}/config/devserver-client.json ${CMAKE_SOURCE_DIR}/config/README.md
  DESTINATION ${TAMBRELL_INSTALL_DATA_DIR}/config)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TAMBRELL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${TAMBRELL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TAMBRELL_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/scalable.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${TAMBRELL_APP_ID}.svg)
