# cmake --install BUILD --prefix PREFIX: the programs in PREFIX/bin, the icon in the hicolor
# theme, the desktop entries and the D-Bus activation file naming the installed programs.
# (The entries are written by ZevoDesktopFiles, the same code Zevo uses at every start.)
include(GNUInstallDirs)

install(TARGETS Zevo ZevoLauncher ZevoTool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/zevo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(ZEVO_DESKTOP_STAGE "${PROJECT_BINARY_DIR}/desktop-files")
install(CODE "
  file(REMOVE_RECURSE \"${ZEVO_DESKTOP_STAGE}\")
  execute_process(
    COMMAND \"$<TARGET_FILE:ZevoDesktopFiles>\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
            \"${ZEVO_DESKTOP_STAGE}\"
    RESULT_VARIABLE zevo_desktop_result)
  if(NOT zevo_desktop_result EQUAL 0)
    message(FATAL_ERROR \"ZevoDesktopFiles failed: \${zevo_desktop_result}\")
  endif()
  file(INSTALL \"${ZEVO_DESKTOP_STAGE}/applications/\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  file(INSTALL \"${ZEVO_DESKTOP_STAGE}/dbus-1/services/\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/dbus-1/services\")
")
